// SPDX-License-Identifier: GPL-3.0-or-later
// The feed's settings: what is refused before a run starts, the broker's address and topic.
#include "feed/FeedConfig.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace k12;

class TestFeedConfig : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void refusals_data();
    void refusals();
    void brokerAddress_data();
    void brokerAddress();
    void topic();
};

void TestFeedConfig::refusals_data() {
    QTest::addColumn<QString>("broker");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("user");
    // Files in the test's folder: "pw600" a password file of mode 0600, "pw640", "pw604";
    // "ca" a PEM certificate, "notpem" a file without one, "none" nothing.
    QTest::addColumn<QString>("passwordFile");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("refusal"); // its first line; empty: accepted
    const QString badUrl = QStringLiteral("ブローカーの指定に誤りがあります。");
    QTest::newRow("off: nothing else is looked at") << ""
                                                    << "#"
                                                    << ""
                                                    << "none"
                                                    << "none"
                                                    << "";
    QTest::newRow("plain, defaults") << "mqtt://broker.local"
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "";
    QTest::newRow("TLS with a CA and a password") << "mqtts://broker.local:8884"
                                                  << "site/1"
                                                  << "logger"
                                                  << "pw600"
                                                  << "ca"
                                                  << "";
    QTest::newRow("http") << "http://broker"
                          << ""
                          << ""
                          << ""
                          << "" << badUrl;
    QTest::newRow("no scheme") << "broker:1883"
                               << ""
                               << ""
                               << ""
                               << "" << badUrl;
    QTest::newRow("no host") << "mqtt://"
                             << ""
                             << ""
                             << ""
                             << "" << badUrl;
    QTest::newRow("port 0") << "mqtt://broker:0"
                            << ""
                            << ""
                            << ""
                            << "" << badUrl;
    QTest::newRow("port 65536") << "mqtt://broker:65536"
                                << ""
                                << ""
                                << ""
                                << "" << badUrl;
    QTest::newRow("path") << "mqtt://broker/k12"
                          << ""
                          << ""
                          << ""
                          << "" << badUrl;
    QTest::newRow("password in the URL")
        << "mqtt://logger:secret@broker"
        << ""
        << ""
        << ""
        << ""
        << "ブローカーの指定にユーザー名やパスワードは書けません。";
    QTest::newRow("wildcard topic") << "mqtt://broker"
                                    << "site/#"
                                    << ""
                                    << ""
                                    << ""
                                    << "トピックに誤りがあります。";
    QTest::newRow("password file without user")
        << "mqtt://broker"
        << ""
        << ""
        << "pw600"
        << ""
        << "パスワードファイルを使うにはユーザー名も入力してください。";
    QTest::newRow("password file missing") << "mqtt://broker"
                                           << ""
                                           << "logger"
                                           << "none"
                                           << ""
                                           << "パスワードファイル @/none がありません。";
    QTest::newRow("password file readable by the group")
        << "mqtt://broker"
        << ""
        << "logger"
        << "pw640"
        << ""
        << "パスワードファイル @/pw640 はグループやほかのユーザーも読めます。";
    QTest::newRow("password file readable by others")
        << "mqtt://broker"
        << ""
        << "logger"
        << "pw604"
        << ""
        << "パスワードファイル @/pw604 はグループやほかのユーザーも読めます。";
    QTest::newRow("CA file without TLS")
        << "mqtt://broker"
        << ""
        << ""
        << ""
        << "ca"
        << "CA証明書ファイルは mqtts:// のブローカーにだけ使えます。";
    QTest::newRow("CA file missing") << "mqtts://broker"
                                     << ""
                                     << ""
                                     << ""
                                     << "none"
                                     << "CA証明書ファイル @/none がありません。";
    QTest::newRow("CA file without a certificate")
        << "mqtts://broker"
        << ""
        << ""
        << ""
        << "notpem"
        << "CA証明書ファイル @/notpem に証明書（PEM 形式）がありません。";
}

void TestFeedConfig::refusals() {
    QFETCH(QString, broker);
    QFETCH(QString, topic);
    QFETCH(QString, user);
    QFETCH(QString, passwordFile);
    QFETCH(QString, caFile);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const auto make = [&dir](const QString& name, const QByteArray& text, QFile::Permissions mode) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        QVERIFY(f.setPermissions(mode));
    };
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    make(QStringLiteral("pw600"), "secret\n", owner);
    make(QStringLiteral("pw640"), "secret\n", owner | QFile::ReadGroup);
    make(QStringLiteral("pw604"), "secret\n", owner | QFile::ReadOther);
    make(QStringLiteral("ca"), "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
         owner | QFile::ReadGroup | QFile::ReadOther);
    make(QStringLiteral("notpem"), "not a certificate\n", owner);
    const auto file = [&dir](const QString& name) {
        return name.isEmpty() ? QString() : dir.filePath(name);
    };
    FeedSettings s;
    s.Broker = broker;
    s.Topic = topic;
    s.Username = user;
    s.PasswordFile = file(passwordFile);
    s.CaFile = file(caFile);
    const auto problem = FeedSettingsProblem(s);
    QCOMPARE(problem.value_or(QString()).section(QLatin1Char('\n'), 0, 0),
             QString(refusal).replace(QStringLiteral("@"), dir.path()));
}

void TestFeedConfig::brokerAddress_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("mqtt default port") << "mqtt://broker" << false << "broker" << 1883;
    QTest::newRow("mqtts default port") << " mqtts://broker/ " << true << "broker" << 8883;
    QTest::newRow("IPv6 and a port") << "mqtt://[::1]:1884" << false << "::1" << 1884;
}

void TestFeedConfig::brokerAddress() {
    QFETCH(QString, url);
    QFETCH(bool, tls);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto parsed = ParseBrokerUrl(url);
    QVERIFY(std::holds_alternative<BrokerAddress>(parsed));
    QCOMPARE(std::get<BrokerAddress>(parsed), (BrokerAddress{tls, host, port}));
}

void TestFeedConfig::topic() {
    FeedSettings s;
    QCOMPARE(FeedTopic(s), QStringLiteral("k12inc/") + QSysInfo::machineHostName());
    s.Topic = QStringLiteral(" plant/line1/ ");
    QCOMPARE(FeedTopic(s), QStringLiteral("plant/line1"));
}

QTEST_GUILESS_MAIN(TestFeedConfig)
#include "test_feed_config.moc"
