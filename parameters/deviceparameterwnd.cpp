// The parameter configuration window.
#include "parameters/deviceparameterwnd.h"

#include "platform/fonts.h"
#include "platform/skin.h"
#include "platform/uiseam.h"
#include "platform/language.h"

namespace {
using zo::ControlSpec;
using zo::Ctl;
using W = CDeviceParameterWnd;

constexpr unsigned kCurrentFace = zo::Rgb(0, 122, 217);
constexpr unsigned kOtherFace = zo::Rgb(192, 192, 192);

// clang-format off
const ControlSpec kControls[] = {
    {W::IDC_PAGE_ALGO, Ctl::OwnerDrawButton, "算法配置", 6, 6, 72, 20},
    {W::IDC_PAGE_WORK, Ctl::OwnerDrawButton, "工作模式", 6, 30, 72, 20},
    {W::IDC_PAGE_COMPARE, Ctl::OwnerDrawButton, "比对模式", 6, 54, 72, 20},
    {W::IDC_PAGE_ENTRANCE, Ctl::OwnerDrawButton, "门禁设置", 6, 78, 72, 20},
    {W::IDC_PAGE_VIDEO_AUDIO, Ctl::OwnerDrawButton, "音视频设置", 6, 102, 72, 20},
    {W::IDC_PAGE_FLASH_LIGHT, Ctl::OwnerDrawButton, "补光灯设置", 6, 126, 72, 20},
    {W::IDC_NETWORK, Ctl::OwnerDrawButton, "网络设置", 6, 150, 72, 20, zo::CS_HIDDEN},
    {W::IDC_PAGE_SYSTEM, Ctl::OwnerDrawButton, "系统维护", 6, 150, 72, 20},
    {W::IDC_PAGE_PRIVACY, Ctl::OwnerDrawButton, "安全及隐私", 6, 174, 72, 20},
    {W::IDC_PAGE_TEMPERATURE, Ctl::OwnerDrawButton, "测温设置", 6, 198, 72, 20},
    {W::IDC_DEFAULTS, Ctl::OwnerDrawButton, "默认参数", 6, 222, 72, 20, zo::CS_HIDDEN},
    {W::IDC_FRAME, Ctl::Frame, "", 84, 6, 332, 260},
    {W::IDC_SAVE, Ctl::OwnerDrawButton, "本地保存", 236, 272, 80, 20},
    {W::IDC_SEND, Ctl::OwnerDrawButton, "下发全部参数", 326, 272, 90, 20},
};
// clang-format on
const zo::DialogTemplate kTemplate =
    zo::MakeTemplate(W::IDD, "参数配置", 422, 298, "MS Shell Dlg", 9, zo::DS_NONE, kControls);

const zo::ControlSkin kSkins[] = {
    zo::ColorButtonSkin(W::IDC_PAGE_ALGO, kCurrentFace),
    zo::ColorButtonSkin(W::IDC_PAGE_WORK, kOtherFace),
    zo::ColorButtonSkin(W::IDC_PAGE_COMPARE, kOtherFace),
    zo::ColorButtonSkin(W::IDC_PAGE_ENTRANCE, kOtherFace),
    zo::ColorButtonSkin(W::IDC_PAGE_VIDEO_AUDIO, kOtherFace),
    zo::ColorButtonSkin(W::IDC_PAGE_FLASH_LIGHT, kOtherFace),
    zo::ColorButtonSkin(W::IDC_PAGE_SYSTEM, kOtherFace),
    zo::ColorButtonSkin(W::IDC_PAGE_PRIVACY, kOtherFace),
    zo::ColorButtonSkin(W::IDC_PAGE_TEMPERATURE, kOtherFace),
    zo::ColorButtonSkin(W::IDC_SAVE, zo::Rgb(1, 189, 209), zo::Rgb(255, 255, 255), 15, 15),
    zo::ColorButtonSkin(W::IDC_SEND, zo::Rgb(39, 144, 219), zo::Rgb(255, 255, 255), 15, 15),
};

QColor ColorOf(unsigned rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

CDeviceParameterWnd::CDeviceParameterWnd(PanelParams* params, QWidget* parent)
    : ZoDialog(kTemplate, parent),
      m_params(params),
      m_face(&params->algoParams),
      m_work(&params->workModel),
      m_compare(&params->compareModel),
      m_entrance(&params->entranceControl),
      m_videoAudio(&params->videoAudio),
      m_flashLight(&params->flashLight),
      m_system(&params->restartManager, &params->sleepManager, &params->romSetting),
      m_privacy(&params->privacySetting),
      m_temperature(&params->temperatureSetting) {
    SetSkins(kSkins);
}

void CDeviceParameterWnd::SetUpload(CUploadObs* observer, const SVelmoraDevice* device) {
    m_videoAudio.SetUpload(observer, device);
}

zo::ZoChildPage& CDeviceParameterWnd::Page(int index) const {
    zo::ZoChildPage* const pages[kPageCount] = {
        const_cast<CFaceParameterWnd*>(&m_face),         const_cast<CWorkParameterWnd*>(&m_work),
        const_cast<CompareParameterWnd*>(&m_compare),    const_cast<CEntranceControlWnd*>(&m_entrance),
        const_cast<CVideoAudioWnd*>(&m_videoAudio),      const_cast<CFlashLightWnd*>(&m_flashLight),
        const_cast<CSystemWnd*>(&m_system),              const_cast<CPrivacySettingWnd*>(&m_privacy),
        const_cast<CTemperatureSettingWnd*>(&m_temperature)};
    if (index < 0 || index >= kPageCount) index = 0;
    return *pages[index];
}

bool CDeviceParameterWnd::OnInitDialog() {
    if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
    const QFont font = zo::MakeFont("新宋体", 150);  // a height of 20 pixels
    for (int id : kPageButtons) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(font);
    }
    for (int id : {IDC_NETWORK, IDC_DEFAULTS}) {
        if (QWidget* w = GetDlgItem(id)) w->setFont(font);
    }
    for (int i = 0; i < kPageCount; ++i) {
        Page(i).CreateInFrame(*this, IDC_FRAME);
        BindCommand(kPageButtons[static_cast<std::size_t>(i)], zo::Notify::Clicked,
                    [this, i] { ShowPage(i); });
    }
    BindCommand(IDC_SAVE, zo::Notify::Clicked, [this] { OnSave(); });
    BindCommand(IDC_SEND, zo::Notify::Clicked, [this] { OnSend(); });
    ShowPage(0);
    return true;
}

void CDeviceParameterWnd::ShowPage(int index) {
    if (index < 0 || index >= kPageCount) return;
    m_current = index;
    for (int i = 0; i < kPageCount; ++i) {
        Page(i).setVisible(i == index);
        auto* button = Item<zo::ColorButton>(kPageButtons[static_cast<std::size_t>(i)]);
        if (button) {
            button->SetFaceColor(ColorOf(i == index ? kCurrentFace : kOtherFace));
            button->update();
        }
    }
}

void CDeviceParameterWnd::OnSave() {
    const bool saved = Page(m_current).Save() == 0;
    zo::MessageBox(this, QString::fromUtf8(saved ? "保存成功" : "保存失败"),
                   zo::Tr("提示"), zo::MB_OK);
}

void CDeviceParameterWnd::OnSend() {
    if (zo::MessageBox(this, zo::Tr("下发全部参数，设备自动重启APP生效"),
                       zo::Tr("提示"), zo::MB_YESNO) == zo::IDYES) {
        EndDialog(zo::IDOK);
    }
}
