// The simulated router keeps its certificate across restarts, as a router keeps the one
// it made on first boot, and makes another only when asked: started again and again, it
// must never look like another device answering under the same serial number.

#include "SimProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each test gets its own root with the store under it, so no certificate is carried from one test
// to the next.
class DeviceSimIdentity : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, hence a writable string.
        std::string pattern = testing::TempDir() + "kesp-sim-identity-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The store lies two levels below the root and does not exist yet; the simulator has to
        // create both folders, whose modes the first test checks.
        store_ = root_ + "/store/certificates";
    }
    void TearDown() override { fs::remove_all(root_); }

    // The fingerprint the simulator serves with, as its log gives it; empty (and why in
    // error) when it did not start.
    std::string servedFingerprint(const std::vector<std::string>& extra, std::string* error = nullptr)
    {
        // The counter gives every run its own log; it is atomic because the race test calls this
        // from two threads at once.
        const std::string log = root_ + "/log-" + std::to_string(++runs_) + ".jsonl";
        std::vector<std::string> arguments{"--listen", "::1", "--port", "0", "--announce-interval", "0",
                                           "--certificate-dir", store_, "--log", log};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        SimProcess sim(arguments);
        const auto ready = sim.readLine(15s);
        // rfind with position 0 tests whether the line starts with "ready port=".
        if (!ready || ready->rfind("ready port=", 0) != 0) {
            // The process is waited for, so its error output is complete before it is read.
            sim.waitForExit(5s);
            if (error)
                *error = sim.standardError();
            return {};
        }
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        std::smatch match;
        const std::string contents = text.str();
        // 95 characters are 32 pairs of uppercase hex digits with 31 colons between them.
        if (!std::regex_search(contents, match, std::regex("\"fingerprint\":\"([0-9A-F:]{95})\"")))
            return {};
        return match[1];
    }

    static mode_t modeOf(const std::string& path)
    {
        struct stat info {};
        // Only the permission bits; lstat reports a symbolic link itself, and a missing path gives
        // 0, which matches no expected mode.
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    std::string root_;
    std::string store_;
    std::atomic<int> runs_{0};
};

TEST_F(DeviceSimIdentity, servesTheSameCertificateAfterARestartAndKeepsItForTheOwnerOnly)
{
    const std::string first = servedFingerprint({"--serial", "RO0001"});
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(servedFingerprint({"--serial", "RO0001"}), first);
    // The key file is readable by its owner only, and both folders the simulator made are open to
    // their owner only.
    EXPECT_EQ(modeOf(store_ + "/RO0001.pem"), 0600u);
    EXPECT_EQ(modeOf(store_), 0700u);
    EXPECT_EQ(modeOf(root_ + "/store"), 0700u);
}

TEST_F(DeviceSimIdentity, makesAnotherOnlyWhenAskedAndKeepsThatOne)
{
    const std::string old = servedFingerprint({"--serial", "RO0001"});
    const std::string renewed = servedFingerprint({"--serial", "RO0001", "--new-certificate"});
    ASSERT_FALSE(renewed.empty());
    // A renewed certificate differs, and the next plain start serves it again.
    EXPECT_NE(renewed, old);
    EXPECT_EQ(servedFingerprint({"--serial", "RO0001"}), renewed);
}

TEST_F(DeviceSimIdentity, givesEachSerialItsOwnFileInsideTheFolder)
{
    const std::string plain = servedFingerprint({"--serial", "RO0001"});
    // A serial number may hold any character but white space: it never names a path.
    const std::string odd = servedFingerprint({"--serial", "../RO0001"});
    ASSERT_FALSE(odd.empty());
    EXPECT_NE(odd, plain);
    // Each '.' and '/' of the serial is percent-encoded, so the file stays inside the certificates
    // folder.
    EXPECT_TRUE(fs::exists(store_ + "/%2E%2E%2FRO0001.pem"));
    // The store holds nothing but the certificates folder: no file escaped one level up.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/store"), fs::directory_iterator()), 1);
}

TEST_F(DeviceSimIdentity, twoStartingAtOnceForANewSerialServeOneCertificate)
{
    std::string first;
    std::string second;
    // Both threads start a simulator for the same new serial at the same time.
    std::thread other([&] { second = servedFingerprint({"--serial", "RO0002"}); });
    first = servedFingerprint({"--serial", "RO0002"});
    other.join();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(servedFingerprint({"--serial", "RO0002"}), first);
}

TEST_F(DeviceSimIdentity, refusesADamagedStoreUntilANewCertificateIsAskedFor)
{
    fs::create_directories(store_);
    // A certificate file whose content is not a key.
    std::ofstream(store_ + "/RO0003.pem") << "not a key\n";
    std::string error;
    EXPECT_TRUE(servedFingerprint({"--serial", "RO0003"}, &error).empty());
    // The error must name the damaged file and the option that replaces it.
    EXPECT_NE(error.find(store_ + "/RO0003.pem"), std::string::npos) << error;
    EXPECT_NE(error.find("--new-certificate"), std::string::npos) << error;
    EXPECT_FALSE(servedFingerprint({"--serial", "RO0003", "--new-certificate"}).empty());
}

} // namespace
