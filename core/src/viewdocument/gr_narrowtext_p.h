#pragma once

// Conversion between wide text and the narrow text of one locale's codeset, made without
// touching the process locale: each conversion sets the locale on the calling thread only.

#include <clocale>
#include <locale.h>
#include <string>

class GrNarrowText
{
public:
    // A converter for a locale name ("" is the user's default); the C locale when the name is
    // unknown.
    explicit GrNarrowText(const char* localeName);
    GrNarrowText(const GrNarrowText&) = delete;
    GrNarrowText& operator=(const GrNarrowText&) = delete;
    ~GrNarrowText();

    // The whole text at once, or else character by character with '?' for each character that
    // does not convert to exactly one byte (or from one byte).
    [[nodiscard]] std::string toNarrow(const std::wstring& text) const;
    [[nodiscard]] std::wstring toWide(const std::string& text) const;

    // The converter for the user's codeset, made at first use.
    [[nodiscard]] static const GrNarrowText& user();

private:
    locale_t m_locale = static_cast<locale_t>(0);
};
