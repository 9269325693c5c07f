// The parameter configuration window (dialog 152, "参数配置"): nine pages over one PanelParams,
// chosen by the buttons on the left; "本地保存" stores the page shown, "下发全部参数" ends the
// window with IDOK once the operator confirms.
#pragma once

#include <array>

#include "parameters/pages/compareparameterwnd.h"
#include "parameters/pages/entrancecontrolwnd.h"
#include "parameters/pages/faceparameterwnd.h"
#include "parameters/pages/flashlightwnd.h"
#include "parameters/pages/privacysettingwnd.h"
#include "parameters/pages/systemwnd.h"
#include "parameters/pages/temperaturesettingwnd.h"
#include "parameters/pages/videoaudiownd.h"
#include "parameters/pages/workparameterwnd.h"
#include "parameters/panelparams.h"
#include "platform/dialog.h"

class CUploadObs;
struct SVelmoraDevice;

// UI thread only.
class CDeviceParameterWnd : public zo::ZoDialog {
public:
    enum : int {
        IDD = 152,
        IDC_FRAME = 1000,
        IDC_PAGE_ALGO = 1018,
        IDC_PAGE_WORK = 1019,
        IDC_PAGE_COMPARE = 1020,
        IDC_PAGE_ENTRANCE = 1021,
        IDC_PAGE_VIDEO_AUDIO = 1022,
        IDC_PAGE_FLASH_LIGHT = 1023,
        IDC_NETWORK = 1024,  // never shown
        IDC_PAGE_SYSTEM = 1025,
        IDC_PAGE_PRIVACY = 1026,
        IDC_PAGE_TEMPERATURE = 1027,
        IDC_DEFAULTS = 1028,  // never shown
        IDC_SAVE = 1029,
        IDC_SEND = 1030,
        kPageCount = 9,
    };
    // The page buttons in page order.
    static constexpr std::array<int, kPageCount> kPageButtons{
        IDC_PAGE_ALGO,        IDC_PAGE_WORK,   IDC_PAGE_COMPARE, IDC_PAGE_ENTRANCE,
        IDC_PAGE_VIDEO_AUDIO, IDC_PAGE_FLASH_LIGHT, IDC_PAGE_SYSTEM, IDC_PAGE_PRIVACY,
        IDC_PAGE_TEMPERATURE};

    // params: edited in place by the pages' saves; not owned, outlives the window.
    explicit CDeviceParameterWnd(PanelParams* params, QWidget* parent = nullptr);
    // Hands the audio/video page its uploader and device (either may be null). Before DoModal.
    void SetUpload(CUploadObs* observer, const SVelmoraDevice* device);

    // Shows page index (0 to 8) and colours its button; the other pages keep their controls.
    void ShowPage(int index);
    int CurrentPage() const { return m_current; }
    zo::ZoChildPage& Page(int index) const;

    CFaceParameterWnd& FacePage() { return m_face; }
    CWorkParameterWnd& WorkPage() { return m_work; }
    CompareParameterWnd& ComparePage() { return m_compare; }
    CEntranceControlWnd& EntrancePage() { return m_entrance; }
    CVideoAudioWnd& VideoAudioPage() { return m_videoAudio; }
    CFlashLightWnd& FlashLightPage() { return m_flashLight; }
    CSystemWnd& SystemPage() { return m_system; }
    CPrivacySettingWnd& PrivacyPage() { return m_privacy; }
    CTemperatureSettingWnd& TemperaturePage() { return m_temperature; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}  // Enter neither saves nor sends

private:
    void OnSave();
    void OnSend();

    PanelParams* m_params;
    int m_current = 0;
    CFaceParameterWnd m_face;
    CWorkParameterWnd m_work;
    CompareParameterWnd m_compare;
    CEntranceControlWnd m_entrance;
    CVideoAudioWnd m_videoAudio;
    CFlashLightWnd m_flashLight;
    CSystemWnd m_system;
    CPrivacySettingWnd m_privacy;
    CTemperatureSettingWnd m_temperature;
};
