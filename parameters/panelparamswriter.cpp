// The set-parameters request, piece by piece in the device's layout.
#include "parameters/panelparamswriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "link/request.h"

namespace {

// How a RangeItem goes out: most with min first, two with max first, three with the value only.
enum class RangeLayout { MinFirst, MaxFirst, ValueOnly };

RangeLayout LayoutOf(std::string_view key) {
    if (key == "gpioActionTime" || key == "openDoorTimeout") return RangeLayout::MaxFirst;
    if (key == "rs485DeviceBaundRate" || key == "icCardNumStartOutput" ||
        key == "icCardNumEndOutput")
        return RangeLayout::ValueOnly;
    return RangeLayout::MinFirst;
}

class BodyWriter {
public:
    BodyWriter(std::string* out, SecretForm form) : out_(*out), start_(out->size()), form_(form) {
        out_ += "\"restoreDefault\":{\"value\":0,\"defaultValue\":0}";
    }

    std::size_t Close() {
        out_ += '}';
        return out_.size() - start_;
    }

    void operator()(const char* key, const SwitchItem& item) {
        if (!item.present) return;
        Key(key);
        Int("\"value\":", item.value);
        Int(",\"defaultValue\":", item.defaultValue);
        out_ += '}';
    }

    void operator()(const char* key, const RangeItem& item) {
        if (!item.present) return;
        Key(key);
        switch (LayoutOf(key)) {
            case RangeLayout::MinFirst:
                Int("\"min\":", item.min);
                Int(",\"max\":", item.max);
                Int(",\"value\":", item.value);
                break;
            case RangeLayout::MaxFirst:
                Int("\"max\":", item.max);
                Int(",\"min\":", item.min);
                Int(",\"value\":", item.value);
                break;
            case RangeLayout::ValueOnly:
                Int("\"value\":", item.value);
                break;
        }
        Int(",\"defaultValue\":", item.defaultValue);
        out_ += '}';
    }

    void operator()(const char* key, const FloatRangeItem& item) {
        if (!item.present) return;
        Key(key);
        Decimal("\"min\":", item.min);
        Decimal(",\"max\":", item.max);
        Decimal(",\"value\":", item.value);
        Decimal(",\"defaultValue\":", item.defaultValue);
        out_ += '}';
    }

    void operator()(const char* key, const FloatItem& item) {
        if (!item.present) return;
        Key(key);
        Decimal("\"value\":", item.value);
        Decimal(",\"defaultValue\":", item.defaultValue);
        out_ += '}';
    }

    void operator()(const char* key, const TextItem& item) {
        if (!item.present) return;
        const bool secret = form_ == SecretForm::Masked && std::strcmp(key, "platform2secret") == 0;
        Key(key);
        Text("\"value\":\"", item.value, secret);
        Text("\",\"defaultValue\":\"", item.defaultValue, secret);
        out_ += "\"}";
    }

    void operator()(const char* key, const ChoiceItem& item) {
        if (!item.present) return;
        Key(key);
        Int("\"value\":", item.value);
        Int(",\"defaultValue\":", item.defaultValue);
        out_ += ",\"range\":[";
        for (std::size_t i = 0; i < item.range.size(); ++i) Int(i == 0 ? "" : ",", item.range[i]);
        out_ += "]}";
    }

    void operator()(const char* key, const TimeRangeItem& item) {
        if (!item.present) return;
        Key(key);
        out_ += "\"start\":";
        Clock(item.start);
        out_ += ",\"end\":";
        Clock(item.end);
        out_ += '}';
    }

    // "scheduledRestartTime": no presence flag, always written.
    void operator()(const char* key, const ClockTime& clock) {
        out_ += ",\"";
        out_ += key;
        out_ += "\":";
        Clock(clock);
    }

    void operator()(const char* key, const TipsItem& item) {
        if (!item.present) return;
        Key(key);
        out_ += "\"value\":";
        Volume(item.value);
        out_ += ",\"defaultValue\":";
        Volume(item.defaultValue);
        out_ += ",\"range\":[";
        for (std::size_t i = 0; i < item.range.size(); ++i) {
            if (i != 0) out_ += ',';
            Volume(item.range[i]);
        }
        out_ += "]}";
    }

private:
    void Key(const char* key) {
        out_ += ",\"";
        out_ += key;
        out_ += "\":{";
    }

    void Int(const char* piece, long long n) {
        out_ += piece;
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, n);
        out_.append(digits, r.ptr);
    }

    // "%.2f" in the C locale whatever the process locale says; not finite goes out as 0.00.
    void Decimal(const char* piece, float value) {
        out_ += piece;
        const double d = std::isfinite(value) ? static_cast<double>(value) : 0.0;
        char digits[64];
        const auto r =
            std::to_chars(digits, digits + sizeof digits, d, std::chars_format::fixed, 2);
        out_.append(digits, r.ptr);
    }

    void Text(const char* piece, const std::string& text, bool secret) {
        out_ += piece;
        if (secret && !text.empty()) {
            out_ += kSecretMask;
        } else {
            AppendJsonEscaped(out_, text.data(), text.size());
        }
    }

    void Clock(const ClockTime& clock) {
        Int("{\"hour\":", clock.hour);
        Int(",\"minute\":", clock.minute);
        Int(",\"defaultHour\":", clock.defaultHour);
        Int(",\"defaultMinute\":", clock.defaultMinute);
        out_ += '}';
    }

    void Volume(const VolumeItem& volume) {
        Int("{\"index\":", volume.index);
        Int(",\"type\":", volume.type);
        out_ += ",\"fileName\":\"";
        AppendJsonEscaped(out_, volume.fileName.data(), volume.fileName.size());
        out_ += "\"}";
    }

    std::string& out_;
    std::size_t start_;
    SecretForm form_;
};

// The entities whose items go out in their reading order.
template <typename E>
std::size_t FormatInReadingOrder(const E& entity, std::string* out, SecretForm form) {
    if (out == nullptr) return 0;
    BodyWriter w(out, form);
    VisitItems(entity, w);
    return w.Close();
}

}  // namespace

std::size_t FormatAlgoParams(const AlgoParamsEntity& e, std::string* out) {
    return FormatInReadingOrder(e, out, SecretForm::Clear);
}

std::size_t FormatWorkModel(const WorkModelEntity& e, std::string* out, SecretForm form) {
    return FormatInReadingOrder(e, out, form);
}

std::size_t FormatCompareModel(const CompareModelEntity& e, std::string* out) {
    return FormatInReadingOrder(e, out, SecretForm::Clear);
}

std::size_t FormatEntranceControl(const EntranceControlEntity& e, std::string* out) {
    return FormatInReadingOrder(e, out, SecretForm::Clear);
}

std::size_t FormatVideoAudio(const VideoAudioEntity& e, std::string* out) {
    if (out == nullptr) return 0;
    BodyWriter w(out, SecretForm::Clear);
    w("audioVolumeSwitch", e.audioVolumeSwitch);
    w("videoIntercomSwitch", e.videoIntercomSwitch);
    w("audioVolumeForbidThrough", e.audioVolumeForbidThrough);
    w("videoIntercomrestoreDefault", e.videoIntercomrestoreDefault);
    w("audioVolumeValue", e.audioVolumeValue);
    w("audioVolumeSuccessTips", e.audioVolumeSuccessTips);
    w("audioVolumeFailTips", e.audioVolumeFailTips);
    return w.Close();
}

std::size_t FormatFlashLight(const FlashLightEntity& e, std::string* out) {
    if (out == nullptr) return 0;
    BodyWriter w(out, SecretForm::Clear);
    w("flashLightSwitch", e.flashLightSwitch);
    w("flashLightSleepSwitch", e.flashLightSleepSwitch);
    w("flashLightBrightness", e.flashLightBrightness);
    w("flashLightSleepBrightness", e.flashLightSleepBrightness);
    w("flashLightOpenPeriod", e.flashLightOpenPeriod);
    return w.Close();
}

std::size_t FormatPrivacySetting(const PrivacySettingEntity& e, std::string* out) {
    return FormatInReadingOrder(e, out, SecretForm::Clear);
}

std::size_t FormatTemperatureSetting(const TemperatureSettingEntity& e, std::string* out) {
    if (out == nullptr) return 0;
    BodyWriter w(out, SecretForm::Clear);
    w("temperatureMode", e.temperatureMode);
    w("temperatureForbidSwitch", e.temperatureForbidSwitch);
    w("temperatureUpperLimit", e.temperatureUpperLimit);
    w("temperatureLowerLimit", e.temperatureLowerLimit);
    w("temperatureInterval", e.temperatureInterval);
    w("temperatureCompensation", e.temperatureCompensation);
    return w.Close();
}

std::size_t FormatRestartManager(const RestartManagerEntity& e, std::string* out) {
    return FormatInReadingOrder(e, out, SecretForm::Clear);
}

std::size_t FormatSleepManager(const SleepManagerEntity& e, std::string* out) {
    return FormatInReadingOrder(e, out, SecretForm::Clear);
}

std::size_t FormatRomSetting(const RomSettingEntity& e, std::string* out) {
    return FormatInReadingOrder(e, out, SecretForm::Clear);
}

std::string SetParamsRequestText(const ParameterRequestIdentity& identity,
                                 const PanelParams& p, SecretForm form) {
    std::string out;
    out.reserve(8192);
    out += "{\"ip\":\"";
    AppendJsonEscaped(out, identity.localAddress.data(), identity.localAddress.size());
    out += "\",\"userName\":\"";
    AppendJsonEscaped(out, identity.userName.data(), identity.userName.size());
    out += "\",\"deviceRequestParams\":1,\"userPassword\":\"";
    if (form == SecretForm::Masked && !identity.userPassword.empty()) {
        out += kSecretMask;
    } else {
        AppendJsonEscaped(out, identity.userPassword.data(), identity.userPassword.size());
    }
    out += "\",\"netWorkMacAddress\":\"";
    AppendJsonEscaped(out, identity.mac.data(), identity.mac.size());
    out += "\",";

    out += "\"panelAlgoParamsEntity\":{";
    FormatAlgoParams(p.algoParams, &out);
    out += ",\"panelWorkModelEntity\":{";
    FormatWorkModel(p.workModel, &out, form);
    out += ",\"panelCompareModelEntity\":{";
    FormatCompareModel(p.compareModel, &out);
    out += ",\"panelEntranceControlEntity\":{";
    FormatEntranceControl(p.entranceControl, &out);
    out += ",\"panelVideoAudioEntity\":{";
    FormatVideoAudio(p.videoAudio, &out);
    out += ",\"panelFlashLightEntity\":{";
    FormatFlashLight(p.flashLight, &out);
    out += ",\"panelPrivacySettingEntity\":{";
    FormatPrivacySetting(p.privacySetting, &out);
    out += ",\"panelTemperatureSettingEntity\":{";
    FormatTemperatureSetting(p.temperatureSetting, &out);
    out += ",\"panelRestartManagerEntity\":{";
    FormatRestartManager(p.restartManager, &out);
    out += ",\"panelSleepManagerEntity\":{";
    FormatSleepManager(p.sleepManager, &out);
    out += ",\"panelRomSettingEntity\":{";
    FormatRomSetting(p.romSetting, &out);
    out += '}';
    return out;
}

int BuildSetParamsRequest(SockBuffer* buffer, const ParameterRequestIdentity& identity,
                          const PanelParams& params) {
    if (buffer == nullptr) return -1;
    const std::string text = SetParamsRequestText(identity, params, SecretForm::Clear);
    RequestWriter writer(buffer);
    writer.AppendRaw(text.data(), text.size());
    return writer.Finish(DeviceCommand::Parameters);
}
