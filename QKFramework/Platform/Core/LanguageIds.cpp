/*
 * Turns locale names into numeric language ids, falling back to English. The user's id comes from
 * the first non-empty one of LC_ALL, LC_MESSAGES and LANG. The system's id comes from the first
 * settings file that sets LC_MESSAGES or LANG, whose value FindLocaleSetting picks out.
 */
#include "QKFramework/Platform/Core/LanguageIds.h"

#include "QKFramework/Platform/Core/FileDescriptor.h"

#include <algorithm>
#include <cstdlib>

namespace QK
{

namespace
{

constexpr std::uint32_t kEnglish = 0x0409;
// A locale settings file holds a few lines; anything larger is not one.
constexpr std::size_t kMaxSettingsFile = 64 * 1024;

std::string_view Trim(std::string_view text)
{
    // Carriage returns count as blanks, so a file with CRLF line ends parses like one with LF.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The file's contents; empty when it cannot be read or is too large.
std::string ReadSmallFile(const char* path)
{
    std::string contents;
    // On any failure contents stays empty, which the caller treats as no file and moves on.
    ReadWholeFile(path, kMaxSettingsFile, contents);
    return contents;
}

} // namespace

std::uint32_t LanguageIdOfLocale(std::string_view locale)
{
    static constexpr struct
    {
        std::string_view prefix;
        std::uint32_t lcid;
    } kLanguages[] = {{"en", 0x0409}, {"de", 0x0407}, {"es", 0x0C0A}, {"fr", 0x040C}, {"it", 0x0410}, {"ja", 0x0411}};
    // Matched by prefix, so "de_DE.UTF-8" gives 0x0407, while "C" or "POSIX" falls through to
    // English.
    for (const auto& language : kLanguages)
        if (locale.starts_with(language.prefix))
            return language.lcid;
    return kEnglish;
}

std::uint32_t GetUserLanguageId()
{
    // The first set variable decides alone: LC_ALL=C gives English even with LANG=de_DE.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value && *value)
            return LanguageIdOfLocale(value);
    }
    return kEnglish;
}

std::uint32_t GetSystemLanguageId()
{
    for (const char* path : {"/etc/locale.conf", "/etc/default/locale"})
    {
        const std::string text = ReadSmallFile(path);
        if (text.empty())
            continue;
        for (const char* name : {"LC_MESSAGES", "LANG"})
        {
            const std::string value = FindLocaleSetting(text, name);
            if (!value.empty())
                return LanguageIdOfLocale(value);
        }
    }
    return kEnglish;
}

std::string FindLocaleSetting(std::string_view text, std::string_view name)
{
    std::string found;
    while (!text.empty())
    {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end < text.size() ? end + 1 : end);
        if (line.starts_with("export "))
            line = Trim(line.substr(7));
        // The "=" must follow the name at once, so LANG does not match "LANGUAGE=de" (find gives
        // 4, not 0).
        if (!line.starts_with(name) || line.substr(name.size()).find('=') != 0)
            continue;
        std::string_view value = Trim(line.substr(name.size() + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Every match overwrites found, so the last assignment in the text wins.
        found = std::string(value);
    }
    return found;
}

} // namespace QK
