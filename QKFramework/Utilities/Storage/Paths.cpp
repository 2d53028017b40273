/*
 * Converts framework path strings to and from the byte form the system uses, and builds file and
 * folder queries on top of that conversion. Every query goes through ToSystemPath. For a WString
 * it first turns the text into name bytes, restoring escaped bytes, then turns "\" into "/" and
 * drops a leading drive; a path with no byte form becomes empty text. FromSystemPath goes the
 * other way and escapes bytes that are not UTF-8, and ToDisplayPath and HoldsEscapedBytes find
 * those escapes again. Folder creation, listing and the special folders combine these conversions
 * with the platform's path-kind check.
 */
#include "QKFramework/Utilities/Storage/Paths.h"

#include "QKFramework/Platform/Core/FileSystem.h"
#include "QKFramework/Platform/Core/SpecialFolders.h"
#include "QKFramework/Utilities/Storage/ConvertUtf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace QK
{

namespace
{

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// ReverseFind is asked for each separator kind and the later index wins, so mixed input such as
// "a\b/c" splits at the "/". The result is negative only when neither separator occurs, which is
// the case the callers test for.
std::int32_t LastSeparator(const WString& path)
{
    return std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Strips trailing "/" but keeps a lone root: "/a//" becomes "/a" and "/" stays "/". Only "/" is
// looked at, and the callers apply it to ToSystemPath output, where "\" is already gone.
std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The path's bytes, its "\" and its drive still as they are; false when it has none.
bool ToNameBytes(const WString& path, std::string& bytes)
{
    return Utf16ToFileNameBytes(path.GetString(), path.GetLength(), bytes);
}

} // namespace

WString FromSystemPath(const char* path)
{
    // A null pointer gives an empty path rather than reaching strlen.
    if (!path)
        return WString();
    const std::u16string wide = FileNameBytesToUtf16(path, std::strlen(path));
    return WString(wide.c_str());
}

WString FromSystemPath(const std::string& path)
{
    return FromSystemPath(path.c_str());
}

bool ConvertsToSystemPath(const WString& path)
{
    std::string bytes;
    return ToNameBytes(path, bytes);
}

WString ToDisplayPath(const WString& path)
{
    // A path without escapes is answered as it is, with no copy made.
    if (!HoldsEscapedBytes(path))
        return path;
    std::u16string shown(path.GetString(), path.GetLength());
    // Each UTF-16 unit is tested at its own index and replaced in place, so the text keeps its
    // length: a name with two escaped bytes shows two U+FFFD characters.
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        if (IsEscapedByteAt(path.GetString(), i))
            shown[i] = u'\uFFFD';
    }
    return WString(shown.c_str());
}

bool HoldsEscapedBytes(const WString& path)
{
    const char16_t* characters = path.GetString();
    for (std::size_t i = 0; i < path.GetLength(); ++i)
    {
        if (IsEscapedByteAt(characters, i))
            return true;
    }
    return false;
}

std::string ToSystemPath(const char* path)
{
    // A null pointer is taken as empty text, and the result is then empty.
    std::string result(path ? path : "");
    for (char& c : result)
    {
        if (c == '\\')
            c = '/';
    }
    // The drive is dropped only when the colon ends the text or is followed by "/". "C:\Data\x"
    // becomes "C:/Data/x" and then "/Data/x", "C:" becomes "/", and "C:foo" is kept whole.
    if (result.size() >= 2 && IsAsciiLetter(result[0]) && result[1] == ':' &&
        (result.size() == 2 || result[2] == '/'))
    {
        result.erase(0, 2);
        if (result.empty())
            result.push_back('/');
    }
    return result;
}

std::string ToSystemPath(const WString& path)
{
    std::string bytes;
    // A path without a byte form gives empty text, never a partial byte string that could name
    // another file.
    if (!ToNameBytes(path, bytes))
        return std::string();
    return ToSystemPath(bytes.c_str());
}

bool FileExists(const WString& path)
{
    // Only PathKind::File answers true, and trailing separators reach the system unchanged, unlike
    // in FolderExists.
    return GetPathKind(ToSystemPath(path).c_str()) == PathKind::File;
}

bool FolderExists(const WString& path)
{
    return GetPathKind(WithoutTrailingSeparators(ToSystemPath(path)).c_str()) == PathKind::Folder;
}

bool CreateFolderChain(const WString& path, bool lastPartIsFile)
{
    const std::string system = ToSystemPath(path);
    std::size_t lastSeparator = std::string::npos;
    // The scan starts at index 1, so the root "/" of "/a/b/c" is never made as an empty prefix;
    // the loop makes "/a" and then "/a/b".
    for (std::size_t i = 1; i < system.size(); ++i)
    {
        if (system[i] != '/')
            continue;
        lastSeparator = i;
        // Folders that are already there refuse to be made again; that is fine.
        MakeFolder(system.substr(0, i).c_str());
    }
    // MakeFolder's answer is ignored here too; success is judged only by whether a folder is there
    // afterwards.
    if (!lastPartIsFile)
    {
        MakeFolder(system.c_str());
        return GetPathKind(WithoutTrailingSeparators(system).c_str()) == PathKind::Folder;
    }
    // When no separator follows the first character ("f.txt" or "/f.txt"), there is no holding
    // folder to check.
    if (lastSeparator == std::string::npos)
        return true;
    return GetPathKind(system.substr(0, lastSeparator).c_str()) == PathKind::Folder;
}

QKRESULT CreateFolderIfMissing(const WString& path)
{
    // The kind is checked before creating, so an existing folder answers QK_FALSE without any
    // MakeFolder call, and a file at the path is refused.
    switch (GetPathKind(ToSystemPath(path).c_str()))
    {
    case PathKind::Folder:
        return QK_FALSE;
    case PathKind::File:
        return QK_E_FAIL;
    case PathKind::Missing:
        break;
    }
    return CreateFolderChain(path, false) ? QK_OK : QK_E_FAIL;
}

WString GetLongPath(const WString& path)
{
    std::string resolved;
    // An empty path or one that does not resolve comes back unchanged.
    if (path.IsEmpty() || !ResolveRealPath(ToSystemPath(path).c_str(), resolved))
        return path;
    return FromSystemPath(resolved);
}

QKRESULT ListFilesInFolder(const WString& folder, const WString& pattern, IArray<WString>& list)
{
    // The list is emptied before the folder check, so a missing folder leaves it empty.
    list.RemoveAll();
    if (!FolderExists(folder))
        return QK_E_NOTIMPL;

    // Windows matches "*.*" against every name, dotted or not, and callers rely on it.
    NString systemPattern(pattern.GetString());
    if (systemPattern.IsEqual("*.*"))
        systemPattern = NString("*");

    std::vector<std::string> names;
    // A nonzero answer means the listing stopped early; the names gathered so far are still added
    // below before QK_E_FAIL is answered.
    const int listed = ListFolderFiles(ToSystemPath(folder).c_str(), systemPattern.GetString(), names);

    WString prefix = folder;
    // "/data" gives entries "/data/name", while "/data/" or "C:\data\" keeps its own final
    // separator.
    if (prefix.IsEmpty() || !IsSeparator(prefix.GetString()[prefix.GetLength() - 1]))
        prefix.Append(WString(u"/"));
    for (const std::string& name : names)
    {
        if (Failed(list.Add(prefix + FromSystemPath(name))))
            return QK_E_OUTOFMEMORY;
    }
    if (listed != 0)
        return QK_E_FAIL;
    // On success the result code is the number of entries added.
    return static_cast<QKRESULT>(list.GetCount());
}

WString GetFolderFromPath(const WString& path)
{
    const std::int32_t separator = LastSeparator(path);
    // "a/b/c" gives "a/b", and "/x" gives empty text because the part before index 0 is empty.
    return separator < 0 ? path : path.Left(separator);
}

WString GetFileNameFromPath(const WString& path)
{
    const std::int32_t separator = LastSeparator(path);
    // "a/b/" ends with a separator and is answered whole rather than as an empty name.
    if (separator < 0 || static_cast<std::uint32_t>(separator) + 1 == path.GetLength())
        return path;
    return path.MidFrom(separator + 1);
}

WString SanitizeFileName(const WString& name)
{
    WString sanitized = name;
    sanitized.ReplaceCharacters(u"\\/:*?\"<>|&;,^()", u'_');
    return sanitized;
}

WString LocateSpecialFolder(SpecialFolder folder)
{
    switch (folder)
    {
    case SpecialFolder::Executable:
        return FromSystemPath(GetExecutableFolder());
    case SpecialFolder::CommonAppData:
        return FromSystemPath(GetUserDataFolder());
    case SpecialFolder::LocalAppData:
        return FromSystemPath(GetUserConfigFolder());
    case SpecialFolder::Documents:
        return FromSystemPath(GetDocumentsFolder());
    }
    // Reached only for a value outside the four listed folders.
    return WString();
}

WString GetSpecialFolder(SpecialFolder folder)
{
    const WString path = LocateSpecialFolder(folder);
    // The executable's folder is answered without any check that it exists.
    if (path.IsEmpty() || folder == SpecialFolder::Executable)
        return path;
    // The documents folder is the person's own: it is proposed, never made.
    if (folder == SpecialFolder::Documents)
        return FolderExists(path) ? path : WString();
    // Only a failing answer empties the result; a folder that was already there (QK_FALSE) keeps
    // the path.
    return Failed(CreateFolderIfMissing(path)) ? WString() : path;
}

} // namespace QK
