// Contents: byte helpers; LPresetManager (creation and notifications, the file in bytes,
// reading, saving, the folder); the reports.
#include "UI/DriverCommon/PresetManager.h"

#include "DeviceControl/GeneratedCode/Engine/Inc/ParameterTable.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/PresetEditorAppEngine.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/RootModule.h"
#include "QKFramework/Application/FrameworkApp.h"
#include "QKFramework/Notification/Notification.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "QKFramework/ObjectBase/Exception.h"
#include "QKFramework/Platform/Core/FileSystem.h"
#include "QKFramework/System/FileDialog.h"
#include "QKFramework/Utilities/Storage/IIniFileManager.h"
#include "QKFramework/Utilities/Storage/Paths.h"
#include "QKFramework/Utilities/Storage/QKFile.h"
#include "QKFramework/Utilities/Storage/VariantEx.h"
#include "UI/DriverCommon/AppText.h"

#include <algorithm>
#include <exception>

namespace QK
{

namespace
{

// The source name handed to the throw site in Create, written with "\" separators.
constexpr const char* kSource = "UI\\DriverCommon\\PresetManager";
constexpr std::uint32_t kErrorIconFlags = 0x10;

// Reads four bytes as a little-endian word: bytes 10 00 00 00 give 16.
std::uint32_t LoadWord(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// The reverse of LoadWord, low byte first: 0x0102 is stored as 02 01 00 00.
void StoreWord(std::uint8_t* bytes, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// The file's bytes, or false when it cannot be opened, read or is too large to be a preset.
bool ReadWholeFile(const WString& path, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    // An empty path is refused before File is constructed, since File raises an error for an empty
    // path and name.
    if (path.GetLength() == 0)
        return false;
    try
    {
        // File opens regular files only: a pipe, a device or a folder is unreadable.
        File file(path, WString(), File::kModeRead);
        if (!file.IsOpen())
            return false;
        std::uint8_t chunk[4096];
        for (;;)
        {
            // Reads in 4096-byte chunks at the current position until Read answers 0 at the end of
            // the file.
            const std::uint32_t count = file.Read(chunk, sizeof chunk);
            if (count == 0)
                break;
            // The size is tested before the chunk is appended, so the buffer never grows past
            // kMaxFileSize, and an oversized file gives false with whatever was read so far left
            // in bytes.
            if (bytes.size() + count > LPresetManager::kMaxFileSize)
                return false;
            bytes.insert(bytes.end(), chunk, chunk + count);
        }
        file.Close();
        return true;
    }
    catch (const std::exception&)
    {
        // A read error makes the file unreadable, not fatal.
        bytes.clear();
        return false;
    }
}

// A byte block of the parameter's size that SysEx can carry: every byte below 0x80, as the
// controller's messages need (a higher byte would end or break the message).
bool IsParameterValue(std::uint32_t position, const Variant& value)
{
    std::uint32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(value.GetData(size));
    // A zero-size value passes without its bytes being looked at, so a null data pointer is
    // accepted only in that case.
    return value.GetKind() == kVariantBytes && size == GetParameterByteSize(position) &&
           (size == 0 || (bytes && std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b < 0x80; })));
}

} // namespace

// ---- Creation and notifications ----

LPresetManager::LPresetManager() : m_handlers(LNotificationHandler<LPresetManager>::Create(this)) {}

RCPtr<LPresetManager> LPresetManager::Create()
{
    // The handler is registered while m_deliveryEnabled is still false, so ReceiveNotification
    // drops anything that arrives before the manager is fully set up.
    RCPtr<LPresetManager> manager(new LPresetManager());
    const QKRESULT result = manager->m_handlers->AddHandler(&LPresetManager::OnGlobalLoadPresetFile,
                                                            GetDefaultNotificationCenter(),
                                                            u"NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS", 0);
    // A fixed line number of the error text, not __LINE__: see docs/CONTRACT.md.
    CheckResult(result, ThrowSite{"QK::LPresetManager::Create", kSource, 29});
    manager->m_deliveryEnabled = true;
    return manager;
}

QKRESULT LPresetManager::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& source,
                                             const ConstRCPtr<LNotification>& notification)
{
    // Notifications that arrive before delivery is enabled, or after the handler table is gone,
    // are treated as handled and go nowhere.
    if (!m_deliveryEnabled || !m_handlers)
        return QK_OK;
    // A notification the table does not handle falls through to the base client.
    if (m_handlers->Dispatch(source, notification))
        return QK_OK;
    return LNotificationClient::ReceiveNotification(source, notification);
}

QKRESULT LPresetManager::DetachFromDistributor(const ConstRCPtr<LNotificationDistributor>& source, NID id)
{
    return DetachThroughTable<LNotificationClient>(*this, m_handlers, source, id);
}

QKRESULT LPresetManager::OnGlobalLoadPresetFile(const ConstRCPtr<LNotificationDistributor>&,
                                                const ConstRCPtr<LNotification>& notification)
{
    if (notification)
    {
        // Only an argument that casts to a wrapped WString triggers a load; any other argument is
        // ignored silently.
        if (const auto path = ConstRCPtr<LWrapperStringable<WString>>::DynamicCast(notification->GetArgument()))
            LoadPresetFile(WString(*path));
    }
    // The answer is 1 whatever the load gives; the outcome travels in the post-load notification
    // instead.
    return 1;
}

// ---- The file in bytes ----

QKRESULT LPresetManager::WritePresetRecord(std::uint32_t position, const Variant& value,
                                           std::vector<std::uint8_t>& buffer)
{
    std::uint32_t n = 0;
    value.GetData(n);
    // The record size is the record header plus the value header plus the n data bytes, and that
    // total goes into the first word, so with n = 5 the stored length is kRecordHeaderSize +
    // kValueRecordHeaderSize + 5.
    buffer.assign(std::size_t{kRecordHeaderSize} + kValueRecordHeaderSize + n, 0);
    StoreWord(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // The second word is always 0; ParsePresetRecord refuses a record whose reserved word is
    // anything else.
    StoreWord(buffer.data() + 4, 0);
    StoreWord(buffer.data() + 8, position);
    const QKRESULT written = Variant::Serialize(value, buffer.data() + kRecordHeaderSize,
                                                static_cast<std::uint32_t>(buffer.size() - kRecordHeaderSize));
    if (Failed(written))
    {
        // On failure the buffer is emptied, so BuildPresetFile never appends a half-written
        // record.
        buffer.clear();
        return QK_E_FAIL;
    }
    return QK_OK;
}

QKRESULT LPresetManager::ParsePresetRecord(const std::uint8_t* bytes, std::size_t size, std::size_t offset,
                                           std::uint32_t& position, Variant& value, std::uint32_t& reserved)
{
    // The value is cleared first, so every failing return leaves it empty.
    value.Clear();
    // Rejects a null buffer, an offset past the end, or fewer bytes left than one record header,
    // before any word is read.
    if (!bytes || offset > size || size - offset < kRecordHeaderSize)
        return QK_E_FAIL;
    const std::uint8_t* record = bytes + offset;
    const std::size_t available = size - offset;
    const std::uint32_t length = LoadWord(record);
    reserved = LoadWord(record + 4);
    position = LoadWord(record + 8);
    // The size is checked against what is there before anything is made of it.
    if (length < kMinRecordSize || length > available || length > static_cast<std::uint32_t>(kMaxFileSize) ||
        reserved != 0)
        return QK_E_FAIL;
    // The value area is the rest of the record after its header; its first word must repeat that
    // size, or the record is corrupt.
    const std::uint32_t valueSize = length - kRecordHeaderSize;
    if (LoadWord(record + kRecordHeaderSize) != valueSize)
        return QK_E_FAIL;
    if (Failed(Variant::Deserialize(value, record + kRecordHeaderSize, valueSize)))
    {
        value.Clear();
        return QK_E_FAIL;
    }
    // Only positions inside the parameter table are checked for size and SysEx bytes; records
    // beyond it are still parsed so the caller can skip past them.
    if (position < kParameterCount && !IsParameterValue(position, value))
    {
        value.Clear();
        return QK_E_FAIL;
    }
    // On success the result code is the record's length, which the caller adds to its offset.
    return static_cast<QKRESULT>(length);
}

std::int32_t LPresetManager::ParsePresetFile(const std::uint8_t* bytes, std::size_t size,
                                             std::vector<PresetFileRecord>& records, const PositionCheck& check)
{
    records.clear();
    if (!bytes || size < kHeaderSize)
        return kLoadCorruptFile;
    const std::uint32_t version = LoadWord(bytes);
    // Nonzero header words mean another device's file; this is tested before the version, so a
    // foreign file is reported as such whatever its version word holds.
    if (LoadWord(bytes + 4) != 0 || LoadWord(bytes + 8) != 0)
        return kLoadOtherDevice;
    if (version > kFormatVersion)
        return kLoadNewerFile;
    if (version < kFormatVersion)
        return kLoadOlderFile;
    // A file of the right version holds at least one record; one that stops after its
    // header was cut short.
    if (size == kHeaderSize)
        return kLoadCorruptFile;

    std::size_t offset = kHeaderSize;
    // Records are read back to back from the end of the header until the offset reaches the end of
    // the file; a record that runs past the end fails inside ParsePresetRecord.
    while (offset < size)
    {
        PresetFileRecord record;
        std::uint32_t reserved = 0;
        const QKRESULT length = ParsePresetRecord(bytes, size, offset, record.position, record.value, reserved);
        if (Failed(length))
        {
            records.clear();
            return kLoadCorruptFile;
        }
        offset += static_cast<std::uint32_t>(length);
        // Records for positions beyond the table are skipped after their bytes are passed over, so
        // a file with extra records still loads.
        if (record.position >= kParameterCount)
            continue;
        // Any one record that the check refuses empties the list and fails the whole file, so
        // loading is all or nothing.
        if (check && !check(record.position, record.value))
        {
            records.clear();
            return kLoadCorruptFile;
        }
        records.push_back(std::move(record));
    }
    return kLoadOk;
}

QKRESULT LPresetManager::BuildPresetFile(const Array<ParamValue>& values, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    // All values are validated before any bytes are written, so a bad value leaves bytes empty
    // instead of partly built.
    if (values.GetCount() != kParameterCount)
        return QK_E_FAIL;
    for (std::uint32_t i = 0; i < kParameterCount; ++i)
    {
        const Variant& value = values.GetAt(i)->value;
        if (value.GetKind() != kVariantBytes || value.GetLength() != GetParameterByteSize(i))
            return QK_E_FAIL;
    }

    bytes.resize(kHeaderSize);
    // The header is the format version followed by two zero words, the layout ParsePresetFile
    // tests for.
    StoreWord(bytes.data(), kFormatVersion);
    StoreWord(bytes.data() + 4, 0);
    StoreWord(bytes.data() + 8, 0);
    std::vector<std::uint8_t> record;
    // One record per position, in order from 0, which fills every parameter on reload.
    for (std::uint32_t i = 0; i < kParameterCount; ++i)
    {
        if (Failed(WritePresetRecord(i, values.GetAt(i)->value, record)))
        {
            bytes.clear();
            return QK_E_FAIL;
        }
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return QK_OK;
}

// ---- Reading ----

std::int32_t LPresetManager::LoadPresetFile(WString path)
{
    // The pre-load and post-load notifications bracket every attempt, failed ones included, and
    // the post-load one carries the result code.
    SendNotification(LNotification::Create(u"NID_PRESETFILE_PRE_LOAD"));
    const std::int32_t result = ReadPresetFile(path);
    SendNotification(
        LNotification::Create(u"NID_PRESETFILE_POST_LOAD", ConstRCPtr<LRefCountedObject>(
                                                               new LPresetFileLoadNotificationData(result))));
    return result;
}

std::int32_t LPresetManager::ReadPresetFile(WString path)
{
    std::vector<std::uint8_t> bytes;
    // A file that cannot be read is reported as corrupt; no separate code is used for it.
    if (!ReadWholeFile(path, bytes))
        return kLoadCorruptFile;
    const RCPtr<LRootModuleEngine> target = RCPtr<LRootModuleEngine>::DynamicCast(GetRootModuleEngine());
    const std::int32_t first = target ? target->GetFirstParamID() : 0;
    const RCPtr<LRootModule> model = target ? target->GetRootModule() : nullptr;
    // A check is built only when a value check is set and an engine is present; otherwise
    // ParsePresetFile tests record structure alone.
    PositionCheck check;
    if (m_valueCheck && target)
        check = [&](std::uint32_t position, const Variant& value)
        {
            // A record's position counts from the engine's first parameter id: with a first id of
            // 100, position 3 is checked and set as id 103.
            const std::int32_t id = first + static_cast<std::int32_t>(position);
            // The model's own starting value passes even where an editor cannot show it (no
            // tempo-taps item stands for its 0): a file saved before anything was set loads.
            if (model)
                if (const RCPtr<LParameterizedModule> module = model->GetModuleForParamID(id))
                    if (value.IsEqual(module->GetParamValueDefault(id)))
                        return true;
            return m_valueCheck(id, value);
        };
    std::vector<PresetFileRecord> records;
    const std::int32_t result = ParsePresetFile(bytes.data(), bytes.size(), records, check);
    if (result != kLoadOk)
        return result;
    // A missing engine is found only after the file has been parsed, so a bad file still reports
    // its own fault first.
    if (!target)
        return kLoadCorruptFile;

    // Values are applied only after the whole file has parsed, in file order, so a rejected file
    // changes nothing, and when two records share a position the later one is set last.
    for (const PresetFileRecord& record : records)
        target->SetParamValue(ParamDescriptor(first + static_cast<std::int32_t>(record.position)), record.value);
    return kLoadOk;
}

// ---- Saving ----

QKRESULT LPresetManager::SavePresetFile(WString path)
{
    const RCPtr<LRootModuleEngine> source = RCPtr<LRootModuleEngine>::DynamicCast(GetRootModuleEngine());
    if (!source)
        return QK_E_FAIL;
    Array<ParamValue> values;
    source->FillParamValues(source->GetFirstParamID(), kParameterCount, values, -1);
    std::vector<std::uint8_t> bytes;
    // The file is built in memory before the path is checked, so an unusable engine state fails
    // with QK_E_FAIL even for a bad name.
    if (Failed(BuildPresetFile(values, bytes)))
        return QK_E_FAIL;
    // QK_E_INVALIDNAME is the answer ReportPresetFileSaveResult turns into the file-name message
    // rather than the general save failure.
    if (!ConvertsToSystemPath(path))
        return QK_E_INVALIDNAME;
    // The whole contents go to the system in one call, and any nonzero answer counts as failure.
    if (path.GetLength() == 0 || ReplaceFileContents(ToSystemPath(path).c_str(), bytes.data(), bytes.size()) != 0)
        return QK_E_FAIL;
    return QK_OK;
}

// ---- The folder ----

void LPresetManager::RememberPresetFolder(const LFileDialog& fileDialog)
{
    LFrameworkApp* application = LFrameworkApp::GetApplication();
    if (!application)
        return;
    IIniFileManager* settings = application->GetIniFileManager();
    const IniFileHandle handle = application->GetSettings(1);
    // The settings hold text; the escaped bytes of a name are none, and would spoil the file.
    if (!settings || handle == 0 || HoldsEscapedBytes(fileDialog.GetFolder()))
        return;
    // The folder is stored under kLastFolderKey only after the application, settings and handle
    // have all been found.
    settings->SetString(handle, WString(kLastFolderKey), fileDialog.GetFolder());
}

// ---- Reports ----

void ReportPresetFileLoadResult(std::int32_t result)
{
    const char16_t* key = nullptr;
    switch (result)
    {
    case LPresetManager::kLoadOlderFile:
        key = u"SETTINGS_FILE_LOAD_OLDER_MESSAGE";
        break;
    case LPresetManager::kLoadNewerFile:
        key = u"SETTINGS_FILE_LOAD_NEWER_MESSAGE";
        break;
    case LPresetManager::kLoadCorruptFile:
        key = u"SETTINGS_FILE_LOAD_CORRUPT_MESSAGE";
        break;
    case LPresetManager::kLoadOtherDevice:
        key = u"SETTINGS_FILE_LOAD_WRONG_DEVICE_MESSAGE";
        break;
    case LPresetManager::kLoadTranslationFailure:
        key = u"SETTINGS_FILE_TRANSLATION_FAILURE_MESSAGE";
        break;
    // kLoadOk and any code not listed above show no message.
    default:
        return;
    }
    ShowMessageBox(GetAppString(key), GetAppString(u"SETTINGS_FILE_LOAD_CAPTION"), kErrorIconFlags);
}

void ReportPresetFileSaveResult(QKRESULT result)
{
    // Success codes, QK_FALSE included, show nothing.
    if (!Failed(result))
        return;
    if (result == QK_E_INVALIDNAME)
    {
        ReportPresetFileNameRefused(true);
        return;
    }
    ShowMessageBox(GetAppString(u"SETTINGS_FILE_SAVE_FAILED_MESSAGE"), GetAppString(u"SETTINGS_FILE_SAVE_CAPTION"),
                   kErrorIconFlags);
}

void ReportPresetFileNameRefused(bool saving)
{
    // The flag picks a matching message and caption: the save pair when saving, the load pair
    // otherwise.
    if (saving)
        ShowMessageBox(GetAppString(u"SETTINGS_FILE_SAVE_NAME_MESSAGE"), GetAppString(u"SETTINGS_FILE_SAVE_CAPTION"),
                       kErrorIconFlags);
    else
        ShowMessageBox(GetAppString(u"SETTINGS_FILE_LOAD_NAME_MESSAGE"), GetAppString(u"SETTINGS_FILE_LOAD_CAPTION"),
                       kErrorIconFlags);
}

} // namespace QK
