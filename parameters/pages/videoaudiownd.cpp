// The audio and video page.
#include "parameters/pages/videoaudiownd.h"

#include <QListWidget>

#include "parameters/parameterhost.h"
#include "platform/fonts.h"
#include "platform/text.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CVideoAudioWnd;

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_LABEL_VOLUME, Ctl::Text, "音量大小", 12, 12, 50, 12},
    {W::IDC_VOLUME, Ctl::Slider, "", 64, 10, 150, 16},
    {W::IDC_VOLUME_NUMBER, Ctl::Text, "", 218, 12, 24, 12},
    {W::IDC_BROADCAST, Ctl::CheckBox, "语音播报(标准模式)", 12, 32, 120, 12},
    {W::IDC_RESTORE, Ctl::OwnerDrawButton, "恢复默认", 250, 10, 70, 18},
    {W::IDC_LABEL_SUCCESS, Ctl::Text, "比对成功", 12, 50, 60, 12},
    {W::IDC_UPLOAD_SUCCESS, Ctl::OwnerDrawButton, "自定义", 110, 48, 50, 16},
    {W::IDC_SUCCESS_LIST, Ctl::ListBox, "", 12, 66, 148, 84, zo::CS_VSCROLL},
    {W::IDC_LABEL_FAIL, Ctl::Text, "比对失败", 172, 50, 60, 12},
    {W::IDC_UPLOAD_FAIL, Ctl::OwnerDrawButton, "自定义", 270, 48, 50, 16},
    {W::IDC_FAIL_LIST, Ctl::ListBox, "", 172, 66, 148, 84, zo::CS_VSCROLL},
    {W::IDC_LABEL_FORBID, Ctl::Text, "时间段门禁不通行", 12, 158, 100, 12},
    {W::IDC_FORBID, Ctl::CheckBox, "本时间段禁止通行", 24, 174, 120, 12},
    {W::IDC_LABEL_INTERCOM, Ctl::Text, "可视对讲设置", 12, 196, 100, 12},
    {W::IDC_INTERCOM, Ctl::CheckBox, "可视对讲功能", 24, 212, 120, 12},
    {W::IDC_RESTORE_INTERCOM, Ctl::OwnerDrawButton, "恢复默认", 250, 208, 70, 18},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "", 332, 260, "MS Shell Dlg", 9, zo::DS_CHILD, kControls);
// The two custom prompt buttons and both restore buttons share the page colour; only the slider
// has a skin of another kind.
const zo::ControlSkin kSkins[] = {
    zo::SliderSkin(W::IDC_VOLUME),
    zo::ColorButtonSkin(W::IDC_RESTORE, kPageButtonFace),
    zo::ColorButtonSkin(W::IDC_UPLOAD_SUCCESS, kPageButtonFace),
    zo::ColorButtonSkin(W::IDC_UPLOAD_FAIL, kPageButtonFace),
    zo::ColorButtonSkin(W::IDC_RESTORE_INTERCOM, kPageButtonFace),
};

// Copies the range entry whose index is the list's selected position into the current entry.
void StoreSelectedPrompt(TipsItem& tips, int position) {
    // Looks for the entry by its stored index, not by its place in the range. A position of -1,
    // meaning no selection, or one that no entry carries finds nothing and leaves the current
    // prompt unchanged.
    for (const VolumeItem& entry : tips.range) {
        if (static_cast<int>(entry.index) == position) {
            tips.value.type = entry.type;
            tips.value.index = entry.index;
            SetVolumeFileName(&tips.value, entry.fileName);
            return;
        }
    }
}

}  // namespace

// The entity is borrowed. Uploads need more than this: until SetUpload has supplied an observer,
// UploadPrompt reports a failure.
CVideoAudioWnd::CVideoAudioWnd(VideoAudioEntity* entity, QWidget* parent)
    : CParameterPage(kTemplate, parent), m_entity(entity) {
    SetSkins(kSkins);
}

// Both pointers are kept as given and used only when a prompt is uploaded, so they must still be
// valid at that time.
void CVideoAudioWnd::SetUpload(CUploadObs* observer, const SVelmoraDevice* device) {
    m_observer = observer;
    m_device = device;
}

// Fonts and handlers are set up here, while the slider range and the selection timer are left to
// Fill.
bool CVideoAudioWnd::OnInitDialog() {
    SetFont({IDC_LABEL_FORBID, IDC_LABEL_INTERCOM}, zo::MakeFont("新宋体", 110));
    SetFont({IDC_LABEL_VOLUME, IDC_VOLUME_NUMBER, IDC_BROADCAST, IDC_LABEL_SUCCESS,
             IDC_LABEL_FAIL, IDC_FORBID, IDC_INTERCOM, IDC_RESTORE, IDC_UPLOAD_SUCCESS,
             IDC_UPLOAD_FAIL, IDC_RESTORE_INTERCOM},
            zo::MakeFont("新宋体", 90));
    using zo::Notify;
    // The number beside the slider follows it.
    BindCommand(IDC_VOLUME, Notify::Scroll,
                [this] { SetDlgItemInt(IDC_VOLUME_NUMBER, GetPos(IDC_VOLUME)); });
    // A toggle hides or shows the prompt controls but does not reload them; loading happens in
    // FillVolumeAndPrompts.
    BindCommand(IDC_BROADCAST, Notify::Clicked,
                [this] { ShowPromptSection(IsDlgButtonChecked(IDC_BROADCAST)); });
    // The operator's choice becomes the position the timer keeps selected.
    for (int id : {IDC_SUCCESS_LIST, IDC_FAIL_LIST}) {
        auto* list = Item<QListWidget>(id);
        if (list) list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Points at the page's own field, so the handler updates the very position that OnTimer
        // compares with. Without this a new choice would be undone at the next tick.
        int* position = id == IDC_SUCCESS_LIST ? &m_successPosition : &m_failPosition;
        BindCommand(id, Notify::SelChange, [list, position] {
            if (list) *position = list->currentRow();
        });
    }
    BindCommand(IDC_RESTORE, Notify::Clicked, [this] { RestoreDefaults(); });
    BindCommand(IDC_RESTORE_INTERCOM, Notify::Clicked, [this] { RestoreIntercom(); });
    // The argument selects the list and record in UploadPrompt and is also handed to the observer:
    // 0 is the success prompt and 1 the failure prompt.
    BindCommand(IDC_UPLOAD_SUCCESS, Notify::Clicked, [this] { UploadPrompt(0); });
    BindCommand(IDC_UPLOAD_FAIL, Notify::Clicked, [this] { UploadPrompt(1); });
    return true;
}

// The forbid box and its heading belong to this section as well, so they disappear with the prompt
// lists. The volume and intercom controls are not affected.
void CVideoAudioWnd::ShowPromptSection(bool show) {
    ShowIds({IDC_LABEL_SUCCESS, IDC_UPLOAD_SUCCESS, IDC_SUCCESS_LIST, IDC_LABEL_FAIL,
             IDC_UPLOAD_FAIL, IDC_FAIL_LIST, IDC_LABEL_FORBID, IDC_FORBID},
            show);
}

// The section is hidden first, and FillVolumeAndPrompts shows it again only if broadcasting is on.
int CVideoAudioWnd::Fill() {
    if (!m_entity) return -1;
    ShowPromptSection(false);
    // Must precede FillVolumeAndPrompts, which sets the position and then trusts what the slider
    // reports back.
    SetRange(IDC_VOLUME, 0, kVolumeMax);
    SetDlgItemInt(IDC_VOLUME_NUMBER, GetPos(IDC_VOLUME));
    FillVolumeAndPrompts(false);
    Check(IDC_INTERCOM, m_entity->videoIntercomSwitch.value);
    // The operator can see this setting but not click it; only code, such as loading values or
    // defaults, changes the tick.
    EnableDlgItem(IDC_FORBID, false);
    // Starts the ticks that make OnTimer hold the list selections.
    SetTimer(kSelectionTimer, kSelectionPeriodMs);
    return 0;
}

// Resets the volume, the broadcast switch and what depends on it. The intercom has its own button
// and is deliberately outside this.
int CVideoAudioWnd::RestoreDefaults() {
    if (!m_entity) return -1;
    FillVolumeAndPrompts(true);
    return 0;
}

void CVideoAudioWnd::RestoreIntercom() {
    if (m_entity) Check(IDC_INTERCOM, m_entity->videoIntercomSwitch.defaultValue);
}

// Both callers test the entity first, so it is dereferenced here without another check.
void CVideoAudioWnd::FillVolumeAndPrompts(bool defaults) {
    const VideoAudioEntity& e = *m_entity;
    const int volume = defaults ? e.audioVolumeValue.defaultValue : e.audioVolumeValue.value;
    // The slider holds 0 to 15; the number shown is always the slider's, so an untouched
    // slider saves what it shows.
    SetPos(IDC_VOLUME, volume);
    // Read back after SetPos, so a volume of 20 on a slider ending at 15 is shown as 15. Save
    // takes the volume from this label.
    SetDlgItemInt(IDC_VOLUME_NUMBER, GetPos(IDC_VOLUME));
    const std::uint8_t broadcast =
        defaults ? e.audioVolumeSwitch.defaultValue : e.audioVolumeSwitch.value;
    Check(IDC_BROADCAST, broadcast);
    ShowPromptSection(broadcast != 0);
    // With broadcasting off the section is hidden, and the lists are left as they were.
    if (broadcast == 0) return;
    auto fill = [&](int id, const TipsItem& tips, int* position) {
        // Emptying first matters because this runs again on every restore; otherwise the prompts
        // would be added a second time.
        ResetContent(id);
        for (const VolumeItem& entry : tips.range) AddString(id, zo::FromAnsi(entry.fileName));
        *position = (defaults ? tips.defaultValue : tips.value).index;
        // The prompt's index is used directly as a row, so the entries must be ordered by index
        // from 0: index 2 selects the third row. StoreSelectedPrompt relies on the same match in
        // the other direction.
        SetCurSel(id, *position);
    };
    fill(IDC_SUCCESS_LIST, e.audioVolumeSuccessTips, &m_successPosition);
    fill(IDC_FAIL_LIST, e.audioVolumeFailTips, &m_failPosition);
    Check(IDC_FORBID,
          defaults ? e.audioVolumeForbidThrough.defaultValue : e.audioVolumeForbidThrough.value);
}

// Puts a list back on its noted row when the selection has moved without the selection handler
// recording it. A negative position means there is nothing to hold, and the comparison avoids
// selecting again when the row is already right.
void CVideoAudioWnd::OnTimer(int id) {
    if (id != kSelectionTimer) return;
    if (m_successPosition >= 0 && GetCurSel(IDC_SUCCESS_LIST) != m_successPosition) {
        SetCurSel(IDC_SUCCESS_LIST, m_successPosition);
    }
    if (m_failPosition >= 0 && GetCurSel(IDC_FAIL_LIST) != m_failPosition) {
        SetCurSel(IDC_FAIL_LIST, m_failPosition);
    }
}

// Copies the controls into the current values; the defaults stay as they are. A missing entity
// counts as success, although Fill and RestoreDefaults report -1 for it.
int CVideoAudioWnd::Save() {
    if (!m_entity) return 0;
    VideoAudioEntity& e = *m_entity;
    // Taken from the label, which is refreshed from the slider whenever it scrolls or is filled,
    // so it equals the slider's position.
    e.audioVolumeValue.value = TextInt(IDC_VOLUME_NUMBER);
    e.audioVolumeSwitch.value = Checked(IDC_BROADCAST);
    e.audioVolumeForbidThrough.value = Checked(IDC_FORBID);
    e.videoIntercomSwitch.value = Checked(IDC_INTERCOM);
    StoreSelectedPrompt(e.audioVolumeSuccessTips, GetCurSel(IDC_SUCCESS_LIST));
    StoreSelectedPrompt(e.audioVolumeFailTips, GetCurSel(IDC_FAIL_LIST));
    return 0;
}

// Sends a chosen audio file to the device and, only if that succeeds, adds it to the record and
// the list. Each earlier exit leaves both unchanged.
void CVideoAudioWnd::UploadPrompt(std::uint8_t type) {
    if (!m_entity) return;
    const int list = type == 0 ? IDC_SUCCESS_LIST : IDC_FAIL_LIST;
    TipsItem& tips = type == 0 ? m_entity->audioVolumeSuccessTips : m_entity->audioVolumeFailTips;
    const QString path =
        zo::ChooseOpenFile(this, QString(), zo::Tr("所有文件 (*)"));
    // An empty path means that no file was chosen, which is not an error and gets no message.
    if (path.isEmpty()) return;
    if (!path.contains(QStringLiteral(".mp3")) && !path.contains(QStringLiteral(".wav"))) {
        Error(zo::Tr("无效的音频文件"));
        return;
    }
    // Remembered so that the end of the function can select the same row again: uploading a prompt
    // does not by itself choose it.
    const int noted = GetCurSel(list);
    // The device holds prompt names in code page 936: a name the code page cannot carry is no
    // name it could play back.
    const std::string narrow = zo::ToAnsi(path);
    // The name is converted there and back, and any difference shows that a character was lost.
    // This stands before the upload, so an unusable name never reaches the device.
    if (narrow.empty() || zo::FromAnsi(narrow) != path) {
        Error(zo::Tr("无效数据"));
        return;
    }
    // A missing observer ends in the same message as a failed upload, and the short circuit keeps
    // it from being called.
    if (!m_observer || !m_observer->UploadFile(path.toStdString(), type, m_device)) {
        Error(zo::Tr("上传音频文件失败"));
        return;
    }
    // The count has to be taken before AddString. With three rows, 0 to 2, it is 3, the row the
    // new prompt is about to occupy, which keeps indexes and rows matched for Save.
    AppendUploadedPrompt(&tips, narrow, GetCount(list));
    // The earlier test guarantees that one of the two extensions is present, so the cut is never
    // negative here. "D:/hello.wav" is listed as "D:/hello".
    int cut = path.lastIndexOf(QStringLiteral(".wav"));
    if (cut < 0) cut = path.lastIndexOf(QStringLiteral(".mp3"));
    AddString(list, path.left(cut));
    SetCurSel(list, noted);
}
