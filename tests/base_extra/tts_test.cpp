// Tests of CTTSVoice: speech made into an output function (no sound card needed), synchronous
// and background speaking, rate and volume conventions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "zobase/zotts.h"

namespace {

// "你好" in code page 936: short, because speaking is paced in real time.
const char kGreeting[] = "\xC4\xE3\xBA\xC3";

// Speaks into memory instead of a sound card: the voice passes its samples to Collected, and the
// tests judge their number, loudness and rate. The fixture connects a fresh collector to the
// process-wide voice before each test and detaches it once speaking has ended. Rate and volume
// belong to that shared voice and outlive a test, so tests that change them set rate 0 and volume
// 100 again.
struct Collected {
    std::mutex mutex;
    std::vector<short> samples;
    int sampleRate = 0;

    // Static, so it can be passed as a plain function; the context pointer leads back to the
    // collector. The lock lets a test ask for the size while background speech is still adding
    // samples.
    static void take(const short* samples, int count, int sampleRate, void* context) {
        auto* self = static_cast<Collected*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->samples.insert(self->samples.end(), samples, samples + count);
        self->sampleRate = sampleRate;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return samples.size();
    }
    // Speech, not silence: some samples well away from zero.
    bool audible() {
        std::lock_guard<std::mutex> lock(mutex);
        size_t loud = 0;
        for (short s : samples) {
            // Counts samples beyond 1000 either way; more than 100 of them are needed, so a few
            // stray peaks do not pass as speech.
            loud += (s > 1000 || s < -1000) ? 1 : 0;
        }
        return loud > 100;
    }
};

class Speech : public ::testing::Test {
protected:
    void SetUp() override {
        m_voice = CTTSVoice::GetInstance();
        ASSERT_NE(m_voice, nullptr);
        // A rate of 0 means there is nothing to speak with, so the test is skipped before an
        // output is set. TearDown still runs after a skip.
        if (m_voice->sampleRate() == 0) {
            GTEST_SKIP() << "no speech synthesiser data installed";
        }
        m_voice->setOutput(&Collected::take, &m_collected);
    }
    void TearDown() override {
        if (m_voice != nullptr) {
            // Waits before detaching, because the collector is destroyed with the fixture and
            // speech still running would write into it.
            m_voice->WaitUntilDone(0xFFFFFFFFul);
            m_voice->setOutput(nullptr, nullptr);
        }
    }
    CTTSVoice* m_voice = nullptr;
    Collected m_collected;
};

TEST_F(Speech, OneInstancePerProcess) {
    EXPECT_EQ(CTTSVoice::GetInstance(), m_voice);
}

TEST_F(Speech, SpeaksChineseTextSynchronously) {
    EXPECT_EQ(m_voice->textToVoice(kGreeting), 0);
    const size_t made = m_collected.size();
    // A quarter of the samples per second is a quarter second of sound: at a rate of 16000 that is
    // 4000 samples.
    EXPECT_GT(made, static_cast<size_t>(m_voice->sampleRate() / 4)) << "a quarter second or more";
    EXPECT_TRUE(m_collected.audible());
    EXPECT_EQ(m_collected.sampleRate, m_voice->sampleRate());
    EXPECT_EQ(m_voice->WaitUntilDone(0), 0) << "nothing left once it returned";
}

TEST_F(Speech, NullTextSpeaksNothing) {
    EXPECT_EQ(m_voice->textToVoice(nullptr), -1);
    EXPECT_EQ(m_voice->textToVoiceAsync(nullptr), -1);
    EXPECT_EQ(m_voice->WaitUntilDone(0), 0);
    EXPECT_EQ(m_collected.size(), 0u);
}

TEST_F(Speech, BackgroundSpeakingAndWaitUntilDone) {
    EXPECT_EQ(m_voice->textToVoiceAsync(kGreeting), 0);
    // A wait of 0 only asks: 1 means still speaking, 0 means nothing is left.
    EXPECT_EQ(m_voice->WaitUntilDone(0), 1) << "the call returned while the voice speaks";
    EXPECT_EQ(m_voice->WaitUntilDone(30000), 0);
    const size_t first = m_collected.size();
    EXPECT_GT(first, static_cast<size_t>(m_voice->sampleRate() / 4));

    // Queued texts are spoken one after the other.
    EXPECT_EQ(m_voice->textToVoiceAsync(kGreeting), 0);
    EXPECT_EQ(m_voice->textToVoiceAsync(kGreeting), 0);
    EXPECT_EQ(m_voice->WaitUntilDone(30000), 0);
    EXPECT_GT(m_collected.size(), first * 2 - first / 4);
}

TEST_F(Speech, VolumeAndRateConventions) {
    unsigned short value = 0;
    EXPECT_EQ(m_voice->setVolume(50), 1);
    EXPECT_EQ(m_voice->getVolume(&value), 1);
    EXPECT_EQ(value, 50);
    // A refused value returns 0 and leaves the earlier 50 in force, as the next reading shows.
    EXPECT_EQ(m_voice->setVolume(101), 0) << "refused";
    EXPECT_EQ(m_voice->getVolume(&value), 1);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(m_voice->getVolume(nullptr), -1);

    EXPECT_EQ(m_voice->setRate(5), 1);
    // Success is 0 here but 1 for getVolume, so the two results cannot be tested alike.
    EXPECT_EQ(m_voice->getRate(&value), 0) << "0 is success for getRate";
    EXPECT_EQ(value, 5);
    EXPECT_EQ(m_voice->setRate(65535), 0) << "out of the voice's range";
    EXPECT_EQ(m_voice->getRate(&value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(m_voice->getRate(nullptr), -1);
    EXPECT_EQ(m_voice->setRate(0), 1);
    EXPECT_EQ(m_voice->setVolume(100), 1);
}

// Rate and volume reach the synthesiser: faster speech is shorter, a lower volume is quieter.
TEST_F(Speech, RateAndVolumeChangeTheSpeech) {
    ASSERT_EQ(m_voice->textToVoice(kGreeting), 0);
    const size_t normalLength = m_collected.size();
    long long normalEnergy = 0;
    // Read without the lock: textToVoice has returned, so no more samples are being added.
    for (short s : m_collected.samples) {
        normalEnergy += s > 0 ? s : -s;
    }
    // Cleared so that the next size and sum cover the second speech alone.
    m_collected.samples.clear();

    ASSERT_EQ(m_voice->setRate(10), 1);
    ASSERT_EQ(m_voice->setVolume(20), 1);
    ASSERT_EQ(m_voice->textToVoice(kGreeting), 0);
    // Put back before the comparisons, since the voice is shared with later tests in the process.
    m_voice->setRate(0);
    m_voice->setVolume(100);
    const size_t fastLength = m_collected.size();
    long long quietEnergy = 0;
    for (short s : m_collected.samples) {
        quietEnergy += s > 0 ? s : -s;
    }
    // At 10000 samples for normal speech, the fast one must stay below 7500.
    EXPECT_LT(fastLength, normalLength * 3 / 4);
    EXPECT_LT(quietEnergy, normalEnergy / 2);
}

}  // namespace
