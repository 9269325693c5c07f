// From a parameter reply's arrival to the configuration window painted with page 0, for the full
// document (all nine pages built), offscreen; against parsing and reading the reply alone.
// Prints the median and the slowest of the runs. Usage: params_window_bench [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "inventory/device.h"
#include "link/broadcast.h"
#include "parameters/deviceparameterwnd.h"
#include "parameters/panelparamsreader.h"
#include "parameters/parameterflow.h"
#include "parameters/parameterhost.h"
#include "platform/fonts.h"
#include "platform/uiseam.h"

namespace {

// The main window as far as the reply handler needs it.
class BenchHost : public IParameterHost {
public:
    int GetUserInfor(char*, std::size_t, char*, std::size_t, char*, std::size_t) override {
        return -1;
    }
    int GetLocalAddress(char*, std::size_t) override { return -1; }
    BroadcastSocket& Socket() override { return socket; }
    SockBuffer* Buffer() override { return nullptr; }
    SVelmoraDevice* RowDevice(int) const override { return nullptr; }
    SVelmoraDevice* FindDeviceByMac(const std::string&) const override { return nullptr; }
    bool IsLocalAddress(const char* text) const override {
        return text && std::strcmp(text, "10.77.0.1") == 0;
    }
    bool SetStatusByRow(int, const std::string&) override { return true; }
    std::atomic<bool>& TransferEnabled() override { return transfer; }
    QWidget* DialogParent() override { return nullptr; }
    BroadcastSocket socket;
    std::atomic<bool> transfer{false};
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    zo::InstallFontSubstitutions();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    std::ifstream in(ZO_PARAMS_REPLY, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string reply = text.str();

    zo::UiSeam::SetScripted(true);
    BenchHost host;
    std::vector<double> shown, read;
    for (int i = 0; i < runs; ++i) {
        zo::UiSeam::Reset();
        QElapsedTimer clock;
        double painted = -1;
        zo::UiSeam::QueueDialog([&](zo::ZoDialog& d) {
            d.show();
            // The page a real run paints first: the window grabbed as it would be drawn.
            const QPixmap image = d.grab();
            painted = clock.nsecsElapsed() / 1e6;
            d.hide();
            return image.isNull() ? -1 : zo::IDCANCEL;
        });
        clock.start();
        HandleParamsReply(host, nullptr, reply.c_str(), 1);
        shown.push_back(painted);

        QElapsedTimer readClock;
        readClock.start();
        PanelParams params;
        ReadPanelParamsReply(reply, &params);
        read.push_back(readClock.nsecsElapsed() / 1e6);
    }
    std::printf("reply to window painted with page 0 (nine pages built): median %.2f ms, max %.2f ms "
                "(target 150 ms)\n",
                Median(shown), *std::max_element(shown.begin(), shown.end()));
    std::printf("reading the reply alone: median %.3f ms; ratio window/read %.0f\n", Median(read),
                Median(shown) / std::max(Median(read), 1e-6));
    return Median(shown) <= 150.0 ? 0 : 1;
}
