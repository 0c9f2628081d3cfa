#include "ControlData.h"
#include "IdentityCheck.h"
#include "PortalOrigin.h"
#include "PortalSignIn.h"

#include <QtTest>

// The pure rules of the portal road: addresses, reply evaluation, encodings.
class TestPortalRules : public QObject
{
    Q_OBJECT

private slots:
    void identityUrl_data();
    void identityUrl();
    void identityReply_data();
    void identityReply();
    void credentialEncoding_data();
    void credentialEncoding();
    void serialIdEncoding_data();
    void serialIdEncoding();
    void signInAddress_data();
    void signInAddress();
    void logAddressHidesPassword();
    void portalOrigin_data();
    void portalOrigin();
};

void TestPortalRules::identityUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("plain"); // the password would travel in clear
    QTest::addRow("https with slash") << "https://10.0.0.5/"
                                      << "https://10.0.0.5/public/merolink-identify/is-me.do" << false;
    QTest::addRow("http with port") << "http://10.0.0.5:8080"
                                    << "http://10.0.0.5:8080/public/merolink-identify/is-me.do" << true;
    QTest::addRow("path prefix kept") << "https://portal/vdi"
                                      << "https://portal/vdi/public/merolink-identify/is-me.do" << false;
    QTest::addRow("no scheme") << "10.0.0.5"
                               << "https://10.0.0.5/public/merolink-identify/is-me.do" << false;
    QTest::addRow("no scheme, trailing slash")
        << "10.0.0.5/"
        << "https://10.0.0.5//public/merolink-identify/is-me.do" << false;
    QTest::addRow("upper-case scheme is none")
        << "HTTP://10.0.0.5"
        << "https://HTTP://10.0.0.5/public/merolink-identify/is-me.do" << false;
    QTest::addRow("scheme inside a path")
        << "portal/x?next=http://y"
        << "portal/x?next=http://y/public/merolink-identify/is-me.do" << false;
    QTest::addRow("blanks kept") << " 10.0.0.5 "
                                 << "https:// 10.0.0.5 /public/merolink-identify/is-me.do" << false;
    QTest::addRow("percent sign") << "host%1"
                                  << "https://host%1/public/merolink-identify/is-me.do" << false;
}

void TestPortalRules::identityUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    QFETCH(bool, plain);
    QCOMPARE(identityCheckUrl(address), url);
    QCOMPARE(isPlainHttp(address), plain);
}

void TestPortalRules::identityReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("true") << QByteArray(R"({"isMe":true})") << true;
    QTest::addRow("false passes too") << QByteArray(R"({"isMe":false})") << true;
    QTest::addRow("with other members") << QByteArray(R"({"version":"3","isMe":true,"x":[1]})") << true;
    QTest::addRow("string") << QByteArray(R"({"isMe":"true"})") << false;
    QTest::addRow("number") << QByteArray(R"({"isMe":1})") << false;
    QTest::addRow("null") << QByteArray(R"({"isMe":null})") << false;
    QTest::addRow("nested") << QByteArray(R"({"data":{"isMe":true}})") << false;
    QTest::addRow("wrong case") << QByteArray(R"({"isme":true})") << false;
    QTest::addRow("array at top") << QByteArray(R"([{"isMe":true}])") << false;
    QTest::addRow("empty body") << QByteArray() << false;
    QTest::addRow("html") << QByteArray("<html><body>404</body></html>") << false;
    QTest::addRow("truncated json") << QByteArray(R"({"isMe":tr)") << false;
    QTest::addRow("trailing garbage") << QByteArray(R"({"isMe":true}xx)") << false;
}

void TestPortalRules::identityReply()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QCOMPARE(isIdentityReply(body), accepted);
}

void TestPortalRules::credentialEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::addRow("plain") << "alice"
                           << "alice";
    QTest::addRow("blank") << "a b"
                           << "a%20b";
    QTest::addRow("unreserved kept") << "~-._"
                                     << "~-._";
    QTest::addRow("percent") << "100%"
                             << "100%25";
    QTest::addRow("query syntax") << "a&b=c?d#e+f/g"
                                  << "a%26b%3Dc%3Fd%23e%2Bf%2Fg";
    QTest::addRow("latin-1") << QStringLiteral("Jürgen") << "J%FCrgen";
    QTest::addRow("outside latin-1") << QStringLiteral("张") << "%3F";
    QTest::addRow("control characters") << QStringLiteral("a\tb\r\n") << "a%09b%0D%0A";
    QTest::addRow("empty") << QString() << QString();
}

void TestPortalRules::credentialEncoding()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(encodeCredential(text), encoded);
}

void TestPortalRules::serialIdEncoding_data()
{
    QTest::addColumn<QString>("serialId");
    QTest::addColumn<QString>("sid");
    // 'D' = 0x44 ^ 0x2E = 0x6a, 'C' = 0x43 ^ 0x2E = 0x6d, '0' = 0x30 ^ 0x2E = 0x1e ...
    QTest::addRow("terminal identity") << "DC001A2B3C4D5E"
                                       << "6a6d1e1e1f6f1c6c1d6d1a6a1b6b";
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("key itself") << "."
                                << "00";
}

void TestPortalRules::serialIdEncoding()
{
    QFETCH(QString, serialId);
    QFETCH(QString, sid);
    QCOMPARE(encodeSerialId(serialId), sid);
    QCOMPARE(sid.size(), serialId.size() * 2);
    QCOMPARE(decodeSerialId(sid), serialId);
}

void TestPortalRules::signInAddress_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("address");
    const QString query = QStringLiteral("?username=a%20b&password=p%25w&sid=6a6d&a=a");
    QTest::addRow("with scheme") << "https://10.0.0.5"
                                 << "https://10.0.0.5" + query;
    QTest::addRow("with scheme and slash") << "http://10.0.0.5:8080/"
                                           << "http://10.0.0.5:8080/" + query;
    QTest::addRow("without scheme") << "10.0.0.5"
                                    << "https://10.0.0.5" + query + "/";
    QTest::addRow("without scheme, slash kept") << "10.0.0.5/"
                                                << "https://10.0.0.5/" + query + "/";
    QTest::addRow("upper-case scheme") << "HTTP://10.0.0.5"
                                       << "https://HTTP://10.0.0.5" + query + "/";
    QTest::addRow("mixed-case scheme") << "Https://10.0.0.5"
                                       << "https://Https://10.0.0.5" + query + "/";
    QTest::addRow("scheme inside path") << "host/x?u=http://y"
                                        << "host/x?u=http://y" + query;
    QTest::addRow("percent sign") << "host%1"
                                  << "https://host%1" + query + "/";
}

void TestPortalRules::signInAddress()
{
    QFETCH(QString, server);
    QFETCH(QString, address);
    ControlData data;
    data.serverAddress = server;
    data.userName = encodeCredential(QStringLiteral("a b"));
    data.userPassword = encodeCredential(QStringLiteral("p%w"));
    data.serialId = QStringLiteral("DC");
    QCOMPARE(::signInAddress(data, encodeSerialId(data.serialId)), address);
    QVERIFY(::signInAddress(data, QString()).contains(QLatin1String("&sid=&a=a")));
}

void TestPortalRules::logAddressHidesPassword()
{
    ControlData data;
    data.serverAddress = QStringLiteral("10.0.0.5");
    data.userName = QStringLiteral("alice");
    data.userPassword = encodeCredential(QStringLiteral("S3cret!"));
    const QString logged = signInAddressForLog(data, QStringLiteral("6a6d"));
    QCOMPARE(logged, QStringLiteral("https://10.0.0.5?username=alice&password=***&sid=6a6d&a=a/"));
    QVERIFY(!logged.contains(QLatin1String("S3cret")));
}

void TestPortalRules::portalOrigin_data()
{
    QTest::addColumn<QString>("portal");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin"); // what the log names
    QTest::addColumn<bool>("fromPortal");

    const QString portal = QStringLiteral("https://portal.example:8443/?username=u&password=p");
    QTest::addRow("path and query differ") << portal << "https://portal.example:8443/desktops/a.rdp?id=1"
                                           << "https://portal.example:8443" << true;
    QTest::addRow("host in another case") << portal << "https://PORTAL.Example:8443/a.rdp"
                                          << "https://portal.example:8443" << true;
    QTest::addRow("default port written out") << "https://Portal.example/"
                                              << "https://portal.example:443/a.rdp"
                                              << "https://portal.example:443" << true;
    QTest::addRow("default port left out") << "http://10.0.0.5:80"
                                           << "HTTP://10.0.0.5/a.rdp"
                                           << "http://10.0.0.5:80" << true;
    QTest::addRow("other port") << portal << "https://portal.example:8444/a.rdp"
                                << "https://portal.example:8444" << false;
    QTest::addRow("other scheme") << portal << "http://portal.example:8443/a.rdp"
                                  << "http://portal.example:8443" << false;
    QTest::addRow("other host") << portal << "https://other.example:8443/a.rdp"
                                << "https://other.example:8443" << false;
    QTest::addRow("portal name inside another") << portal << "https://portal.example.other.example:8443/a.rdp"
                                                << "https://portal.example.other.example:8443" << false;
    QTest::addRow("portal as user name") << portal << "https://portal.example:8443@other.example/a.rdp"
                                         << "https://other.example:443" << false;
    QTest::addRow("IPv6") << "https://[::1]:8443"
                          << "https://[0:0::1]:8443/a.rdp"
                          << "https://[::1]:8443" << true;
    QTest::addRow("blob of the portal") << portal << "blob:https://portal.example:8443/0f1e-22"
                                        << "https://portal.example:8443" << true;
    QTest::addRow("blob of another site") << portal << "blob:https://other.example:8443/0f1e-22"
                                          << "https://other.example:8443" << false;
    QTest::addRow("blob without origin") << portal << "blob:null/0f1e-22"
                                         << "" << false;
    // No engine says which frame offered a data: address, so none is the portal's.
    QTest::addRow("data") << portal << "data:application/x-rdp,use%20gfx:i:1"
                          << "" << false;
    QTest::addRow("data in capitals") << portal << "DATA:,x"
                                      << "" << false;
    QTest::addRow("file") << portal << "file:///tmp/a.rdp"
                          << "" << false;
    QTest::addRow("no portal yet") << ""
                                   << "https://portal.example:8443/a.rdp"
                                   << "https://portal.example:8443" << false;
}

void TestPortalRules::portalOrigin()
{
    QFETCH(QString, portal);
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QFETCH(bool, fromPortal);
    QCOMPARE(originOf(QUrl(url)), origin);
    QCOMPARE(isPortalOrigin(QUrl(url), QUrl(portal)), fromPortal);
}

QTEST_GUILESS_MAIN(TestPortalRules)
#include "TestPortalRules.moc"
