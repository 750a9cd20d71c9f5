#include "qv/sport.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>

namespace {
// COM5 and COM12 are the two ends of one line (set up by the test's wrapper).
std::unique_ptr<QVSport> OpenPort(const char* word)
{
    return std::make_unique<QVSport>(word, nullptr, "communications", QVIniFileName);
}

std::string ErrorOf(const char* word)
{
    try {
        OpenPort(word);
    } catch (const QVerror& e) {
        return std::string(e.text.data()) + "|" + std::to_string(e.code);
    }
    return "opened";
}
} // namespace

TEST(SerialPort, WordsWithoutSettingsAreRefused)
{
    for (const char* word : {"com5", "com5:"})
        EXPECT_EQ("communications initialization error: No Baud Rate Specified|68", ErrorOf(word)) << word;
}

TEST(SerialPort, MissingDeviceNamesTheDeviceAndStep)
{
    std::string e = ErrorOf("com9:9600,n,8,1");
    EXPECT_EQ(0u, e.find("communications initialization error on com9")) << e;
    EXPECT_NE(std::string::npos, e.find(" during OpenComm()|68")) << e;
    IniWriteString("communications", "com9Name", "Desk processor");
    e = ErrorOf("com9:9600,n,8,1");
    EXPECT_EQ(0u, e.find("communications initialization error on Desk processor")) << e;
    IniWriteString("communications", "com9Name", nullptr);
}

TEST(SerialPort, BytesCrossTheLineAboveComNine)
{
    auto a = OpenPort("com5:9600,n,8,1");
    auto b = OpenPort("com12:19200,e,7,2");
    DCB dcb;
    a->GetState(dcb);
    EXPECT_EQ(9600u, dcb.BaudRate);
    EXPECT_EQ(8, dcb.ByteSize);
    EXPECT_EQ(NOPARITY, dcb.Parity);
    EXPECT_EQ(ONESTOPBIT, dcb.StopBits);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    const char msg[] = "hello engine";
    EXPECT_EQ(sizeof msg, a->Write(msg, sizeof msg));
    a->WaitUntilSent();
    char got[sizeof msg] = {};
    EXPECT_EQ(sizeof msg, b->Read(got, sizeof got, nullptr));
    EXPECT_STREQ(msg, got);
    EXPECT_EQ(0u, b->BytesWaiting());
}

TEST(SerialPort, ReadTimesOutAndStatusShortCircuits)
{
    auto a = OpenPort("com5:9600,n,8,1");
    a->SetTimeouts(200, 200);
    char buf[4];
    int status = 5;
    EXPECT_EQ(0u, a->Read(buf, 4, &status));
    DWORD start = ::GetTickCount();
    try {
        a->Read(buf, 4, nullptr);
        FAIL() << "no time-out";
    } catch (const QVcommError& e) {
        EXPECT_EQ(66, e.code);
        EXPECT_EQ(RWCString("communications timeout on com5:9600,n,8,1"), e.text);
    }
    EXPECT_GE(::GetTickCount() - start, 190u);
}

TEST(SerialPort, PurgeDropsOnlyWhatArrived)
{
    auto a = OpenPort("com5:9600,n,8,1");
    auto b = OpenPort("com12:9600,n,8,1");
    a->Write("xyz", 3);
    a->WaitUntilSent();
    ASSERT_TRUE(testenv::PumpUntil([&] { return b->BytesWaiting() == 3; }, 2000));
    b->Purge();
    EXPECT_EQ(0u, b->BytesWaiting());
}

TEST(SerialErrors, TextsNameReasonStepAndLineErrors)
{
    EXPECT_EQ(RWCString("communications initialization error on com3 - baud rate unsupported during BuildCommDCB()"),
              QVcommInitError("com3", 2, -12).text);
    EXPECT_EQ(RWCString("communications initialization error on com3 during SetCommState()"),
              QVcommInitError("com3", 0, 87).text);
    EXPECT_EQ(RWCString("communications error reported on com3 - Framing error ,\n\x02   Parity error\n\x02Reading from"),
              QVcommTxRxError("com3", 1, 0x08 | 0x04).text);
    EXPECT_EQ(RWCString("communications error reported on com3\n\x02Writing to"), QVcommTxRxError("com3", 2, 0).text);
    EXPECT_EQ(67, QVcommTxRxError("com3", 0, 0x10).code);
}
