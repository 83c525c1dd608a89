// SPDX-License-Identifier: MIT
#include "app/box_texts.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <QFontMetrics>
#include <QRect>

#include "analysis/catalogue.h"
#include "analysis/header_checks.h"
#include "base/image_file.h"
#include "base/messages.h"
#include "modules/module_details.h"
#include "report/summary.h"

namespace vindle {

namespace {

// The widest verdict: the longest word, and a stored checksum of wide digits.
constexpr const char* widestVerdict = "NONE (DDDDDDDD";
constexpr std::uint32_t wideChecksum = 0xDDDDDDDD;
constexpr unsigned wideOffset = 0xDDDDDD;

// The texts that end an analysis, with the widest values they can carry.
std::string failureSample(const char* format, const char* suffix) {
    return formatText(format, suffix);
}

// Texts from the core end their lines in CR LF; a label breaks its lines at LF.
QString shown(std::string_view text) {
    QString result = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

QString summarySample(bool isExtended, std::uint32_t size, const CatalogueEntry& entry) {
    const Summary summary = composeSummary(isExtended, size, entry, widestVerdict, 0);
    return shown(std::string_view(summary.summaryText)
                     .substr(0, summary.summaryText.size() - summary.modulesLine.size()));
}

QSize measure(const QFont& font, const QString& text, QSize box, int wrap) {
    const QFontMetrics metrics(font);
    return metrics
        .boundingRect(QRect(0, 0, box.width(), 0x10000), Qt::AlignLeft | Qt::AlignTop | wrap, text)
        .size();
}

}  // namespace

QStringList informationBoxSamples() {
    QStringList samples;
    for (const CatalogueEntry& row : kickstartCatalogue()) {
        samples << summarySample(false, imageSize512K, row)
                << summarySample(true, imageSize1M, row);
    }
    samples << summarySample(true, imageSize1M, catalogueEntry(unknownRomIndex));
    // Rows with variant rules leave cells empty in the catalogue; the variants fill them.
    for (const CatalogueEntry& entry : variantEntries()) {
        samples << summarySample(false, imageSize512K, entry);
    }

    const std::string moduleFields[] = {
        "start address",   "continue scan address", "name address",     "name string",
        "version address", "version string",        "init code address"};
    for (const std::string& field : moduleFields) {
        samples << shown(formatText("%s%s%s%06X", "Invalid module ", field.c_str(), suffixCorrupted,
                                    wideOffset));
    }
    const std::string failures[] = {
        wrongSizeText,
        failureSample("\nCan't open this file for read%s", suffixInUse),
        failureSample("\nCan't open this object for read%s", suffixInUse),
        "\nCan't allocate memory.\nFree some memory (close programs).",
        failureSample("\nCan't read data from%s", suffixDiskErrors),
        failureSample("\nUnknown Kickstart version (bytes 12-19)%s", suffixOnlyOriginal),
        failureSample("\nWrong Kickstart signature (bytes 0-3)%s", suffixNotKickstart),
        failureSample("\nWrong Kickstart mark (bytes 8-11)%s", suffixNotKickstart),
        formatText("\nBad checksum (%08X) for this version%s", wideChecksum, suffixOnlyOriginal),
        failureSample("\nResident modules not found%s", suffixNotKickstart),
        failureSample("\nToo short resident module tag%s", suffixNotKickstart),
        formatText("Invalid Kickstart base address%s%06X", suffixCorrupted, wideOffset),
        failureSample("\nToo many resident modules (max 45)%s", suffixOnlyOriginal),
        "\nToo many resident modules (max 70).\nThis limit can be enlarged.",
        "\nMissing valid resident module tag.\nMaybe image is corrupted.",
        failureSample("\nWrong number of resident modules%s", suffixOnlyOriginal),
    };
    for (const std::string& failure : failures) {
        samples << shown(failure);
    }
    return samples;
}

QString moduleDetailsShown(const ResidentModule& module) {
    constexpr std::string_view versionLabel = " Version: ";
    const std::string details = composeModuleDetails(module);
    const std::string_view text = details;
    if (!text.starts_with(versionLabel) ||
        text.substr(versionLabel.size(), module.idString.size()) != module.idString) {
        return shown(text);
    }
    QString version;
    for (const char byte : module.idString) {
        const auto value = static_cast<unsigned char>(byte);
        // The symbols for the control characters (U+2400 to U+241F, and U+2421 for DEL).
        if (value < 0x20) {
            version += QChar(0x2400 + value);
        } else if (value == 0x7F) {
            version += QChar(0x2421);
        } else {
            version += QChar(value);
        }
    }
    return shown(versionLabel) + version +
           shown(text.substr(versionLabel.size() + module.idString.size()));
}

QStringList moduleDetailsSamples() {
    ResidentModule widest;
    widest.address = 0xDDDDDD;
    widest.type = 8;  // "Resource", the longest type name
    widest.priority = -128;
    // As long as an ID string may be (69 characters).
    widest.idString = "battclock.resource 40.1 (12.5.93) made for the A4000T and 1200 models";
    // A raw copy of up to 55 bytes, taken unchecked from two patched releases, line break and
    // control bytes included.
    ResidentModule raw = widest;
    raw.idString =
        "\x9B"
        "0;33mGUARDIAN PATCHED MODULE 1.2 (28.12.88)\r\nWWWW MMM";
    return {moduleDetailsShown(widest), moduleDetailsShown(raw)};
}

bool fitsOnLines(const QFont& font, const QString& text, QSize box) {
    const QSize needed = measure(font, text, box, 0);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

bool fitsWrapped(const QFont& font, const QString& text, QSize box) {
    const QSize needed = measure(font, text, box, Qt::TextWordWrap);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

}  // namespace vindle
