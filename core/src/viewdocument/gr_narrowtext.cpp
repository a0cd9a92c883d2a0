/*
 * Converts between wide and narrow text in a chosen character-type locale without changing the
 * process-wide one. Each conversion switches the calling thread to m_locale for its scope and
 * tries the whole string first. If that fails, it goes on character by character and puts a
 * question mark for what does not convert.
 */
#include "viewdocument/gr_narrowtext_p.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

// Sets a locale on the calling thread for one scope.
class ThreadLocale
{
public:
    // uselocale() returns the locale it replaces. Given a null handle it changes nothing, so a
    // converter without a locale works in the thread's current one.
    explicit ThreadLocale(locale_t locale) : m_previous(uselocale(locale)) {}
    ~ThreadLocale() { uselocale(m_previous); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t m_previous;
};

} // namespace

GrNarrowText::GrNarrowText(const char* localeName)
{
    m_locale = newlocale(LC_CTYPE_MASK, localeName ? localeName : "", static_cast<locale_t>(0));
    // newlocale() gives a null handle for a name it does not know.
    if (m_locale == static_cast<locale_t>(0))
        m_locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
}

GrNarrowText::~GrNarrowText()
{
    if (m_locale != static_cast<locale_t>(0))
        freelocale(m_locale);
}

const GrNarrowText& GrNarrowText::user()
{
    static const GrNarrowText converter("");
    return converter;
}

std::string GrNarrowText::toNarrow(const std::wstring& text) const
{
    // Text stops at a null character, as a C string does.
    const std::wstring source(text.c_str());
    if (source.empty())
        return std::string();
    ThreadLocale scope(m_locale);
    // Without a target the call only measures; -1 means that some character has no form in this
    // locale.
    const std::size_t size = std::wcstombs(nullptr, source.c_str(), 0);
    if (size != static_cast<std::size_t>(-1)) {
        std::string out(size, '\0');
        // The size leaves out the terminator, so the call fills the string exactly and writes no
        // null.
        std::wcstombs(out.data(), source.c_str(), size);
        return out;
    }
    std::string out;
    out.reserve(source.size());
    std::vector<char> buffer(MB_LEN_MAX > 0 ? MB_LEN_MAX : 16);
    for (wchar_t c : source) {
        // A fresh state for each character, as a failed conversion leaves the state unspecified.
        std::mbstate_t state{};
        const std::size_t n = std::wcrtomb(buffer.data(), c, &state);
        // Only single-byte results are kept here, so the output has one char for each wide
        // character.
        out.push_back(n == 1 ? buffer[0] : '?');
    }
    return out;
}

std::wstring GrNarrowText::toWide(const std::string& text) const
{
    const std::string source(text.c_str());
    if (source.empty())
        return std::wstring();
    ThreadLocale scope(m_locale);
    const std::size_t size = std::mbstowcs(nullptr, source.c_str(), 0);
    if (size != static_cast<std::size_t>(-1)) {
        std::wstring out(size, L'\0');
        std::mbstowcs(out.data(), source.c_str(), size);
        return out;
    }
    std::wstring out;
    out.reserve(source.size());
    for (char c : source) {
        std::mbstate_t state{};
        wchar_t w = 0;
        // Each byte stands alone here: in a UTF-8 locale a two-byte character becomes two question
        // marks.
        const std::size_t n = std::mbrtowc(&w, &c, 1, &state);
        out.push_back(n == 1 ? w : L'?');
    }
    return out;
}
