// The parameter cycle of one device on the main window's behalf: the get request of a row, the
// reply that opens the configuration window (or reports the device's result), the set request,
// and the upload of a custom prompt file. UI thread only; the host carries the state between
// request and reply (IParameterHost::parameterFlow).
#pragma once

#include <cstdint>
#include <string>

#include "parameters/panelparams.h"

class CUploadObs;
class IParameterHost;
struct SVelmoraDevice;

// Status texts (UTF-8) of the result reply, by the low 8 bits of its errorCode; null for a code
// that changes nothing.
const char* ParameterResultStatus(int errorCode);

// The row button "参数": the get-parameters request with the operator's credentials; the row is
// remembered for the set request and its result. 0 when sent; -1 without a record or buffer;
// otherwise the credential lookup's or the send's result.
int RequestPanelParams(IParameterHost& host, int row);

// The "参数配置" choice of the device settings dialog: the same request with the account typed
// there (narrow text), which the set request that follows uses once. The row is remembered only
// when the request went out. 0 when sent.
int RequestPanelParamsAs(IParameterHost& host, int row, const std::string& userName,
                         const std::string& password);

// Every command-9 reply (text: its JSON; flag: non-zero from the dispatcher). A parameter set
// opens the configuration window modally on a fresh document and sends it when the operator
// confirms; a second set while the window is open is logged and dropped. A result sets the
// remembered row's status and shows the device's error.
void HandleParamsReply(IParameterHost& host, CUploadObs* uploader, const char* text, int flag);

// The set request of params for the remembered row's device. 0 when sent; -1 when nothing was
// sent (the operator has been told why, except for a missing buffer).
int SendPanelParams(IParameterHost& host, const PanelParams& params);

// Uploads a prompt file (command 11): the start request, then the file in Base64 chunks of
// 32768 bytes, 50 ms apart, while a progress window shows how far it got. path: as the file
// system names it (UTF-8). True when the last send succeeded or the file was read to its end.
bool UploadPromptFile(IParameterHost& host, const std::string& path, std::uint8_t type,
                      const SVelmoraDevice* device);

// The command-11 reply: logged only.
void HandleUploadAudioReply(const char* text);
