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
    void refusals_data() {
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("user");
        // Files in the test's folder: "pw600" a password file of mode 0600, "pw640", "pw604";
        // "ca" a PEM certificate, "notpem" a file without one, "none" nothing.
        QTest::addColumn<QString>("passwordFile");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("refusal"); // its first line, "@" the folder; empty: accepted
        struct Row {
            const char *tag, *broker, *topic, *user, *passwordFile, *caFile, *refusal;
        };
        const char* badUrl = "ブローカーの指定に誤りがあります。";
        // clang-format off
        const Row rows[] = {
            {"off: nothing else is looked at", "", "#", "", "none", "none", ""},
            {"plain, defaults", "mqtt://broker.local", "", "", "", "", ""},
            {"TLS with a CA and a password", "mqtts://broker.local:8884", "site/1", "logger",
             "pw600", "ca", ""},
            {"http", "http://broker", "", "", "", "", badUrl},
            {"no scheme", "broker:1883", "", "", "", "", badUrl},
            {"no host", "mqtt://", "", "", "", "", badUrl},
            {"port 0", "mqtt://broker:0", "", "", "", "", badUrl},
            {"port 65536", "mqtt://broker:65536", "", "", "", "", badUrl},
            {"path", "mqtt://broker/k12", "", "", "", "", badUrl},
            {"password in the URL", "mqtt://logger:secret@broker", "", "", "", "",
             "ブローカーの指定にユーザー名やパスワードは書けません。"},
            {"wildcard topic", "mqtt://broker", "site/#", "", "", "", "トピックに誤りがあります。"},
            {"password file without user", "mqtt://broker", "", "", "pw600", "",
             "パスワードファイルを使うにはユーザー名も入力してください。"},
            {"password file missing", "mqtt://broker", "", "logger", "none", "",
             "パスワードファイル @/none がありません。"},
            {"password file readable by the group", "mqtt://broker", "", "logger", "pw640", "",
             "パスワードファイル @/pw640 はグループやほかのユーザーも読めます。"},
            {"password file readable by others", "mqtt://broker", "", "logger", "pw604", "",
             "パスワードファイル @/pw604 はグループやほかのユーザーも読めます。"},
            {"CA file without TLS", "mqtt://broker", "", "", "", "ca",
             "CA証明書ファイルは mqtts:// のブローカーにだけ使えます。"},
            {"CA file missing", "mqtts://broker", "", "", "", "none",
             "CA証明書ファイル @/none がありません。"},
            {"CA file without a certificate", "mqtts://broker", "", "", "", "notpem",
             "CA証明書ファイル @/notpem に証明書（PEM 形式）がありません。"},
        };
        // clang-format on
        for (const Row& r : rows) {
            QTest::newRow(r.tag) << r.broker << r.topic << r.user << r.passwordFile << r.caFile
                                 << QString::fromUtf8(r.refusal);
        }
    }
    void refusals() {
        QFETCH(QString, passwordFile);
        QFETCH(QString, caFile);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const auto owner = QFile::ReadOwner | QFile::WriteOwner;
        const QByteArray pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
        for (const auto& [name, text, mode] :
             {std::tuple{"pw600", QByteArray("secret\n"), owner},
              std::tuple{"pw640", QByteArray("secret\n"), owner | QFile::ReadGroup},
              std::tuple{"pw604", QByteArray("secret\n"), owner | QFile::ReadOther},
              std::tuple{"ca", pem, owner | QFile::ReadGroup | QFile::ReadOther},
              std::tuple{"notpem", QByteArray("not a certificate\n"), owner}}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
            QVERIFY(f.setPermissions(mode));
        }
        FeedSettings s;
        QFETCH(QString, broker);
        QFETCH(QString, topic);
        QFETCH(QString, user);
        s.Broker = broker;
        s.Topic = topic;
        s.Username = user;
        s.PasswordFile = passwordFile.isEmpty() ? QString() : dir.filePath(passwordFile);
        s.CaFile = caFile.isEmpty() ? QString() : dir.filePath(caFile);
        QCOMPARE(FeedSettingsProblem(s).value_or(QString()).section(QLatin1Char('\n'), 0, 0),
                 refusal.replace(QLatin1Char('@'), dir.path()));
    }

    void brokerAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("mqtt default port") << "mqtt://broker" << false << "broker" << 1883;
        QTest::newRow("mqtts default port") << " mqtts://broker/ " << true << "broker" << 8883;
        QTest::newRow("IPv6 and a port") << "mqtt://[::1]:1884" << false << "::1" << 1884;
    }
    void brokerAddress() {
        QFETCH(QString, url);
        QFETCH(bool, tls);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto parsed = ParseBrokerUrl(url);
        QVERIFY(std::holds_alternative<BrokerAddress>(parsed));
        QCOMPARE(std::get<BrokerAddress>(parsed), (BrokerAddress{tls, host, port}));
    }

    void topic() {
        FeedSettings s;
        QCOMPARE(FeedTopic(s), QStringLiteral("k12inc/") + QSysInfo::machineHostName());
        s.Topic = QStringLiteral(" plant/line1/ ");
        QCOMPARE(FeedTopic(s), QStringLiteral("plant/line1"));
    }
};

QTEST_GUILESS_MAIN(TestFeedConfig)
#include "test_feed_config.moc"
