/*
 * Runs open and save file dialogs through a replaceable chooser and keeps the user's pick in the
 * dialog's fields. ParseFilter turns a '|'-separated string of description and pattern-list pairs
 * into chooser filters. MakeRequest adds the title, start folder and default extension. Run hands
 * the request, with one shared wait pump, to the chooser set by SetFileChooser, or to the
 * platform's when none is set. It then downgrades answers that carry no paths or carry names
 * ConvertsToSystemPath rejects. ShowOpenDialog and ShowSaveDialog then fill m_fileName,
 * m_fileTitle, m_folder and, for open dialogs allowing several files, m_selection.
 */
#include "QKFramework/System/FileDialog.h"

#include "QKFramework/Application/FrameworkApp.h"
#include "QKFramework/Platform/Render/MessageService.h"
#include "QKFramework/Utilities/Storage/Paths.h"

#include <algorithm>
#include <utility>

namespace QK
{

namespace
{

constexpr std::uint32_t kErrorIcon = 0x10;

// Null means the platform chooser. SetFileChooser returns the previous value, so a caller can put
// it back.
IFileChooser* g_chooser = nullptr;

// Built on first use and shared by every dialog. SetWaitPump overwrites it, and each Run hands it
// to the chooser.
DialogWaitPump& WaitPump()
{
    static DialogWaitPump pump;
    return pump;
}

// The parts of text between the separator characters, empty parts included.
std::vector<WString> SplitKeepingEmpty(const WString& text, char16_t separator)
{
    // The last part is pushed after the loop, so n separators always give n + 1 parts: "a||b"
    // gives "a", "", "b", and an empty text gives one empty part.
    std::vector<WString> parts;
    WString part;
    const char16_t* characters = text.GetString();
    for (std::uint32_t i = 0; i < text.GetLength(); ++i)
    {
        if (characters[i] == separator)
            parts.push_back(std::exchange(part, WString()));
        else
            part.AppendChar(characters[i]);
    }
    parts.push_back(part);
    return parts;
}

} // namespace

IFileChooser& GetFileChooser()
{
    return g_chooser ? *g_chooser : GetPlatformFileChooser();
}

IFileChooser* SetFileChooser(IFileChooser* chooser)
{
    return std::exchange(g_chooser, chooser);
}

LFileDialog::LFileDialog(const WString& folder) : m_folder(folder) {}

LFileDialog::~LFileDialog() = default;

void LFileDialog::SetWaitPump(DialogWaitPump pump)
{
    WaitPump() = std::move(pump);
}

std::vector<FileChooserFilter> LFileDialog::ParseFilter(const WString& filter)
{
    std::vector<FileChooserFilter> filters;
    const std::vector<WString> parts = SplitKeepingEmpty(filter, u'|');
    // Only whole description/pattern pairs are read; an odd last part is ignored. For example,
    // "Text|*.txt|All|*.*|" splits into five parts, the last empty, and yields two filters.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        // An empty description or pattern list ends parsing, so pairs after a "||" are never read.
        if (parts[i].IsEmpty() || parts[i + 1].IsEmpty())
            break;
        FileChooserFilter entry{parts[i], {}};
        for (const WString& pattern : SplitKeepingEmpty(parts[i + 1], u';'))
        {
            const WString trimmed = TrimWhitespace(pattern);
            if (trimmed.IsEmpty())
                continue;
            // "*.*" is rewritten to "*". Blank patterns are skipped, so "Images| *.png ; ;*.jpg"
            // gives "*.png" and "*.jpg". A pair with no pattern left is dropped.
            entry.patterns.push_back(trimmed.IsEqual(u"*.*") ? WString(u"*") : trimmed);
        }
        if (!entry.patterns.empty())
            filters.push_back(std::move(entry));
    }
    return filters;
}

FileChooserRequest LFileDialog::MakeRequest(const WString& filter, const WString& defaultExtension,
                                            const WString& title) const
{
    FileChooserRequest request;
    request.title = title;
    request.folder = m_folder;
    request.defaultExtension = defaultExtension;
    request.filters = ParseFilter(filter);
    return request;
}

FileChooserAnswer LFileDialog::Run(const FileChooserRequest& request) const
{
    FileChooserAnswer answer = GetFileChooser().Run(request, WaitPump());
    // The callers take answer.paths.front() after Chosen, so Chosen with no paths is treated as a
    // failure.
    if (answer.outcome == FileChooserOutcome::Chosen && answer.paths.empty())
        answer.outcome = FileChooserOutcome::Failed;
    // One path that will not convert is enough to make the whole answer NameUnusable, which
    // ResultOf maps to QK_E_INVALIDNAME.
    if (answer.outcome == FileChooserOutcome::Chosen &&
        !std::all_of(answer.paths.begin(), answer.paths.end(), ConvertsToSystemPath))
        answer.outcome = FileChooserOutcome::NameUnusable;
    return answer;
}

QKRESULT LFileDialog::ResultOf(const FileChooserAnswer& answer)
{
    switch (answer.outcome)
    {
    case FileChooserOutcome::Chosen:
        return QK_OK;
    case FileChooserOutcome::NameUnusable:
        return QK_E_INVALIDNAME;
    case FileChooserOutcome::Cancelled:
    // Cancelling and failing both end in QK_E_FAIL.
    case FileChooserOutcome::Failed:
        break;
    }
    return QK_E_FAIL;
}

QKRESULT LFileDialog::ShowOpenDialog(const WString& filter, const WString& defaultExtension, const WString& title,
                                     bool allowMultiple)
{
    // Cleared first, so a dialog that is not Chosen leaves no earlier name behind.
    m_fileName.Clear();
    m_fileTitle.Clear();
    FileChooserRequest request = MakeRequest(filter, defaultExtension, title);
    request.allowMultiple = allowMultiple;
    const FileChooserAnswer answer = Run(request);
    if (answer.outcome != FileChooserOutcome::Chosen)
        return ResultOf(answer);

    if (answer.paths.size() == 1)
    {
        m_fileName = answer.paths.front();
        m_folder = GetFolderFromPath(m_fileName);
        // When several files are allowed, even a single pick lands in m_selection.
        if (allowMultiple)
            m_selection.push_back(m_fileName);
    }
    else
    {
        // Several files come from one folder; the name then stands for that folder.
        m_folder = GetFolderFromPath(answer.paths.front());
        m_fileName = m_folder;
        for (const WString& path : answer.paths)
            m_selection.push_back(path);
    }
    // In both branches the title is the name of the first chosen file.
    m_fileTitle = GetFileNameFromPath(answer.paths.front());
    return QK_OK;
}

QKRESULT LFileDialog::ShowSaveDialog(const WString& filter, const WString& defaultExtension, const WString& title,
                                     std::int32_t maximumNameLength)
{
    // Zero is refused. A negative length means no limit, because only positive limits are checked
    // below.
    if (maximumNameLength == 0)
        return QK_E_INVALIDARG;
    // If the dialog is not Chosen, "Untitled" stays as the name and title.
    m_fileName = WString(u"Untitled");
    m_fileTitle = m_fileName;
    FileChooserRequest request = MakeRequest(filter, defaultExtension, title);
    request.save = true;
    request.proposedName = m_fileName;
    const FileChooserAnswer answer = Run(request);
    if (answer.outcome != FileChooserOutcome::Chosen)
        return ResultOf(answer);

    m_fileName = answer.paths.front();
    m_fileTitle = GetFileNameFromPath(m_fileName);
    // With a limit of 8, "longreport.txt" (14 characters) fails. The message goes through the
    // application when there is one, else through the message service, and m_folder keeps its old
    // value.
    if (maximumNameLength > 0 && m_fileTitle.GetLength() > static_cast<std::uint32_t>(maximumNameLength))
    {
        const WString caption(u"File Save Error");
        const WString text =
            WString::Format(u"The file length is larger than the maximum limit of %d characters ", maximumNameLength);
        if (LFrameworkApp* app = LFrameworkApp::GetApplication())
            app->ShowMessage(text, caption, kErrorIcon);
        else
            GetMessageService().ShowMessage(caption, text, kErrorIcon);
        return QK_E_FAIL;
    }
    // The folder only moves once a name passes the length check.
    m_folder = GetFolderFromPath(m_fileName);
    return QK_OK;
}

} // namespace QK
