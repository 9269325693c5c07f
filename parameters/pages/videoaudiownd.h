// Page 4 of the configuration window (dialog 168): prompt volume, voice broadcast, the prompts
// after a successful and a failed comparison (with the upload of custom ones), the passage ban
// and the video intercom.
#pragma once

#include <cstdint>

#include "parameters/pages/parameterpage.h"
#include "parameters/panelparams.h"

class CUploadObs;
struct SVelmoraDevice;

class CVideoAudioWnd : public CParameterPage {
public:
    enum : int {
        IDD = 168,
        IDC_LABEL_VOLUME = 1000,
        IDC_VOLUME_NUMBER = 1001,
        IDC_LABEL_SUCCESS = 1002,
        IDC_LABEL_FAIL = 1003,
        IDC_LABEL_FORBID = 1006,
        IDC_LABEL_INTERCOM = 1008,
        IDC_RESTORE = 1018,
        IDC_UPLOAD_SUCCESS = 1019,
        IDC_UPLOAD_FAIL = 1022,
        IDC_RESTORE_INTERCOM = 1023,
        IDC_SUCCESS_LIST = 1035,
        IDC_FAIL_LIST = 1036,
        IDC_BROADCAST = 1039,
        IDC_FORBID = 1040,
        IDC_INTERCOM = 1041,
        IDC_VOLUME = 1066,
        kSelectionTimer = 100,
        kSelectionPeriodMs = 100,
        kVolumeMax = 15,
    };

    CVideoAudioWnd(VideoAudioEntity* entity, QWidget* parent = nullptr);
    // Who uploads custom prompts, and to which device; either may be null (then an upload fails
    // with its message). Neither is owned.
    void SetUpload(CUploadObs* observer, const SVelmoraDevice* device);

    int Fill() override;
    // Button 1018: volume, broadcast, prompts and passage ban at their defaults.
    int RestoreDefaults() override;
    void RestoreIntercom();
    // Never fails.
    int Save() override;
    // Button 1019 (type 0, success list) or 1022 (type 1, fail list).
    void UploadPrompt(std::uint8_t type);

    int SuccessPosition() const { return m_successPosition; }
    int FailPosition() const { return m_failPosition; }

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;

private:
    void FillVolumeAndPrompts(bool defaults);
    void ShowPromptSection(bool show);

    VideoAudioEntity* m_entity;
    CUploadObs* m_observer = nullptr;
    const SVelmoraDevice* m_device = nullptr;
    int m_successPosition = -1;
    int m_failPosition = -1;
};
