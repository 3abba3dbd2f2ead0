// SPDX-License-Identifier: GPL-3.0-or-later
// The shared register's server when it fails a desk: addresses that do not
// read, a server down, a refused password, a missing database, a register
// this program cannot read, a connection cut in the middle of a write.
#include "leasefixture.h"
#include "leasestore.h"
#include "leasestore_p.h"
#include "pgcluster.h"
#include "testmain.h"

#include <QTest>
#include <QThread>

#include <memory>

using namespace velmaris;
using namespace velmaris::test;

class ServerFaults : public QObject {
    Q_OBJECT

    PgCluster m_pg;
    bool m_pgUp = false;

private slots:
    void initTestCase()
    {
        m_pgUp = m_pg.start();
        if (!m_pgUp && !PgCluster::binaries().isEmpty())
            QFAIL(qPrintable(m_pg.why())); // installed but not working: a fault, not a skip
    }
    void cleanupTestCase() { m_pg.stop(); }

    // --register's addresses, the socket folder's two forms among them; an
    // empty host is "localhost" for libpq.
    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<QString>("refusal"); // empty: it reads
        QTest::newRow("whole") << "postgresql://agence@srv.local:5433/baux?sslmode=require"
                               << "srv.local" << 5433 << "baux"
                               << "agence"
                               << "require"
                               << "";
        QTest::newRow("default port") << "postgres://srv/baux"
                                      << "srv" << 5432 << "baux"
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("socket, encoded") << "postgresql://agence@%2Frun%2Fpostgresql/baux"
                                         << "/run/postgresql" << 5432 << "baux"
                                         << "agence"
                                         << ""
                                         << "";
        QTest::newRow("socket, as option") << "postgresql://agence@:5440/baux?host=/tmp/pg"
                                           << "/tmp/pg" << 5440 << "baux"
                                           << "agence"
                                           << ""
                                           << "";
        QTest::newRow("no database") << "postgresql://srv:5432/"
                                     << "" << 0 << ""
                                     << ""
                                     << ""
                                     << "le nom de la base manque";
        QTest::newRow("password written") << "postgresql://agence:secret@srv/baux"
                                          << "" << 0 << ""
                                          << ""
                                          << ""
                                          << "le mot de passe ne s’écrit pas";
        QTest::newRow("bad port") << "postgresql://srv:99999/baux"
                                  << "" << 0 << ""
                                  << ""
                                  << ""
                                  << "port invalide";
        QTest::newRow("not an address") << "/srv/baux"
                                        << "" << 0 << ""
                                        << ""
                                        << ""
                                        << "postgresql://";
        // Options are checked words, never text pasted into the connection.
        QTest::newRow("sslmode smuggling another base")
            << "postgresql://srv/baux?sslmode=prefer%20dbname%3Dautre"
            << "" << 0 << ""
            << ""
            << ""
            << "sslmode «\u00a0prefer dbname=autre\u00a0» inconnu";
        QTest::newRow("sslmode smuggling disable")
            << "postgresql://srv/baux?sslmode=require%20sslmode%3Ddisable"
            << "" << 0 << ""
            << ""
            << ""
            << "inconnu";
        QTest::newRow("relative authority") << "postgresql://srv/baux?sslrootcert=ca.crt"
                                            << "" << 0 << ""
                                            << ""
                                            << ""
                                            << "chemin complet";
        QTest::newRow("authority with a\u00a0;")
            << "postgresql://srv/baux?sslrootcert=/etc/ca.crt%3Bsslmode%3Ddisable"
            << "" << 0 << ""
            << ""
            << ""
            << "caractère";
        QTest::newRow("authority")
            << "postgresql://srv/baux?sslmode=verify-full&sslrootcert=/etc/ca.crt"
            << "srv" << 5432 << "baux"
            << ""
            << "verify-full"
            << "";
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QString why;
        const auto server = serverFromAddress(text, &why);
        QCOMPARE(server.has_value(), refusal.isEmpty());
        if (!server) {
            QVERIFY2(why.contains(refusal), qPrintable(why));
            return;
        }
        QTEST(server->host, "host");
        QTEST(server->port, "port");
        QTEST(server->database, "database");
        QTEST(server->user, "user");
        QTEST(server->sslmode, "sslmode");
        // What the driver gets: each option a word of its own, the path quoted.
        const QString options = serverConnectOptions(*server);
        QVERIFY(!options.contains(QStringLiteral("dbname")));
        if (!server->sslrootcert.isEmpty())
            QVERIFY(options.endsWith(QStringLiteral(";sslrootcert='/etc/ca.crt'")));
    }

    // libpq's sentences of a TLS connection that fails, each told by its cause
    // (a missing authority once read as a missing base).
    void tlsRefusalsNameTheCause_data()
    {
        QTest::addColumn<QString>("libpq");
        QTest::addColumn<QString>("said");
        QTest::newRow("no authority")
            << "root certificate file \"/root/.postgresql/root.crt\" does not exist\nEither "
               "provide the file or change sslmode to disable server certificate verification."
            << "aucun certificat d’autorité n’est donné";
        QTest::newRow("another name")
            << "server certificate for \"localhost\" does not match host name \"127.0.0.1\""
            << "établi pour un autre nom";
        QTest::newRow("wrong authority") << "SSL error: certificate verify failed"
                                         << "pas signé par l’autorité";
        QTest::newRow("no TLS on the server") << "server does not support SSL, but SSL was required"
                                              << "n’accepte pas les connexions chiffrées";
        QTest::newRow("TLS required by the server")
            << "FATAL:  no pg_hba.conf entry for host \"127.0.0.1\", user \"a\", database "
               "\"b\", no encryption"
            << "n’accepte que les connexions chiffrées";
    }
    void tlsRefusalsNameTheCause()
    {
        QFETCH(QString, libpq);
        QFETCH(QString, said);
        const QString text = storeinternal::describeServer(
            QSqlError(QStringLiteral("Unable to connect"), libpq, QSqlError::ConnectionError),
            QStringLiteral("agence@srv:5432/baux"));
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("n’existe pas")));
    }

    // The register in its own schema: an earlier version's, left in "public",
    // is moved there at its first opening; a role owning a schema of its own
    // finds the same register there, and nothing is made in its schema.
    void registerLivesInItsSchema()
    {
        if (!m_pgUp)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL unavailable: ") + m_pg.why()));
        const QString db = QStringLiteral("ancienne");
        QVERIFY(m_pg.createDatabase(db));
        {
            LeaseStore made;
            QVERIFY(made.openServer(m_pg.server(db)));
            QVERIFY(made.addLease(makeLease(QStringLiteral("A-1"), day("15/03/2023"), 70000)));
        }
        for (const char* table : {"schema_version", "leases", "revisions", "charged_rents", "owners",
                                  "agency", "adopted_landlords", "index_figures", "letters_sent"})
            QVERIFY(m_pg.exec(db, QStringLiteral("ALTER TABLE velmaris.%1 SET SCHEMA public")
                                      .arg(QString::fromLatin1(table))));
        QVERIFY(m_pg.exec(db, QStringLiteral("ALTER FUNCTION velmaris.revisions_append_only() "
                                             "SET SCHEMA public; DROP SCHEMA velmaris")));
        {
            LeaseStore moved;
            QVERIFY2(moved.openServer(m_pg.server(db), Creation::Refused),
                     qPrintable(moved.error()));
            QCOMPARE(moved.leases()->size(), 1u);
        }
        QCOMPARE(m_pg.value(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE "
                                               "schemaname = 'public'"))
                     .toInt(),
                 0);
        QVERIFY2(m_pg.makeDeskRoles(db), qPrintable(m_pg.why()));
        QVERIFY(m_pg.exec(db, QStringLiteral("CREATE ROLE agent LOGIN IN ROLE velmaris_ecriture; "
                                             "CREATE SCHEMA agent AUTHORIZATION agent")));
        LeaseStore desk;
        QVERIFY2(desk.openServer(m_pg.server(db, QStringLiteral("agent"))),
                 qPrintable(desk.error()));
        QCOMPARE(desk.leases()->size(), 1u);
        QVERIFY(desk.addLease(makeLease(QStringLiteral("A-2"), day("15/03/2023"), 70000)));
        QCOMPARE(m_pg.value(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE "
                                               "schemaname = 'agent'"))
                     .toInt(),
                 0);
    }

    // What each role may do, read from the server at opening: the roles of
    // the shipped script, a role without any grant, one without the sequences.
    void privileges_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("readOnly"); // why, or empty when it may write
        QTest::newRow("writing desk") << "redacteur" << true << "";
        QTest::newRow("reading desk") << "lecteur" << true << "n’a que le droit de le lire";
        QTest::newRow("no sequence") << "sansseq" << true << "USAGE sur la séquence de leases";
        QTest::newRow("no grant") << "sansdroit" << false << "";
    }
    void privileges()
    {
        QFETCH(QString, role);
        QFETCH(bool, opens);
        QFETCH(QString, readOnly);
        if (!m_pg.value(QStringLiteral("postgres"),
                        QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'droits'"))
                 .isValid()) {
            QVERIFY(m_pg.createDatabase(QStringLiteral("droits")));
            LeaseStore owner;
            QVERIFY2(owner.openServer(m_pg.server(QStringLiteral("droits"))),
                     qPrintable(owner.error()));
            QVERIFY(owner.addLease(makeLease(QStringLiteral("D-1"), day("15/03/2023"), 70000)));
            QVERIFY2(m_pg.makeDeskRoles(QStringLiteral("droits")), qPrintable(m_pg.why()));
            for (const char* sql :
                 {"CREATE ROLE redacteur LOGIN IN ROLE velmaris_ecriture",
                  "CREATE ROLE lecteur LOGIN IN ROLE velmaris_lecture",
                  "CREATE ROLE sansdroit LOGIN", "CREATE ROLE sansseq LOGIN",
                  "GRANT USAGE ON SCHEMA velmaris TO sansseq",
                  "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA velmaris TO "
                  "sansseq"})
                QVERIFY2(m_pg.exec(QStringLiteral("droits"), QString::fromLatin1(sql)),
                         qPrintable(m_pg.why()));
        }
        LeaseStore store;
        const bool opened = store.openServer(m_pg.server(QStringLiteral("droits"), role));
        QCOMPARE(opened, opens);
        if (!opened) {
            QVERIFY2(store.error().contains(QStringLiteral("n’a pas le droit de lire")),
                     qPrintable(store.error()));
            return;
        }
        QCOMPARE(store.isReadOnly(), !readOnly.isEmpty());
        QVERIFY2(store.readOnlyReason().contains(readOnly), qPrintable(store.readOnlyReason()));
        QVERIFY(!store.leases()->empty());
        const bool added =
            store.addLease(makeLease(QStringLiteral("D-") + role, day("15/03/2023"), 70000))
                .has_value();
        QCOMPARE(added, readOnly.isEmpty());
        if (!added)
            QVERIFY2(store.error().contains(QStringLiteral("ne peut être que lu")),
                     qPrintable(store.error()));
    }

    // What a desk is told when the server is not there, refuses it, or holds
    // what this program cannot read.
    void serverFailures_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("port");
        QTest::addColumn<StoreError>("kind");
        QTest::addColumn<QString>("saying");
        const QString user = QString::fromLatin1(PgCluster::kUser);
        const QString guichet = QString::fromLatin1(PgCluster::kPasswordUser);
        QTest::newRow("server down")
            << "postgres" << user << "" << 5999 << StoreError::Unavailable << "ne répond pas";
        QTest::newRow("wrong password")
            << "postgres" << guichet << "faux" << PgCluster::kPort << StoreError::Password
            << "mot de passe absent ou incorrect";
        QTest::newRow("no password") << "postgres" << guichet << "" << PgCluster::kPort
                                     << StoreError::Password << "mot de passe absent ou incorrect";
        QTest::newRow("no such database")
            << "absente" << user << "" << PgCluster::kPort << StoreError::Unavailable
            << "n’existe pas sur le serveur";
        QTest::newRow("newer schema") << "recente" << user << "" << PgCluster::kPort
                                      << StoreError::Newer << "version plus récente";
        QTest::newRow("not a register") << "etrangere" << user << "" << PgCluster::kPort
                                        << StoreError::Damaged << "n’est pas un registre";
    }
    void serverFailures()
    {
        if (!m_pgUp)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL unavailable: ") + m_pg.why()));
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, port);
        QFETCH(StoreError, kind);
        QFETCH(QString, saying);
        if (database == u"recente" || database == u"etrangere") {
            QVERIFY(m_pg.createDatabase(database));
            QVERIFY(m_pg.exec(database,
                              QStringLiteral("CREATE TABLE schema_version (version INTEGER)")));
            if (database == u"recente")
                QVERIFY(
                    m_pg.exec(database, QStringLiteral("INSERT INTO schema_version VALUES (99)")));
            else
                QVERIFY(m_pg.exec(
                    database, QStringLiteral("DROP TABLE schema_version; CREATE TABLE t (x int)")));
        }
        RegisterServer server = m_pg.server(database, user);
        server.port = port;
        server.password = password;
        LeaseStore store;
        QVERIFY(!store.openServer(server));
        QVERIFY(!store.isOpen());
        QCOMPARE(store.errorKind(), kind);
        QVERIFY2(store.error().contains(saying), qPrintable(store.error()));
        if (database == u"recente") // looked at, never migrated
            QCOMPARE(m_pg.value(database,
                                QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                               "WHERE table_schema = 'public'"))
                         .toInt(),
                     1);
        server.password = QString::fromLatin1(PgCluster::kPassword);
        if (user == QString::fromLatin1(PgCluster::kPasswordUser)
            && m_pg.createDatabase(QStringLiteral("privee"),
                                   QString::fromLatin1(PgCluster::kPasswordUser))) {
            server.database = QStringLiteral("privee");
            QVERIFY2(store.openServer(server), qPrintable(store.error()));
        }
    }

    // The server's connection cut while a revision waits inside its
    // transaction: the desk is told, and nothing of it remains.
    void connectionCutMidTransaction()
    {
        if (!m_pgUp)
            QSKIP(qPrintable(QStringLiteral("PostgreSQL unavailable: ") + m_pg.why()));
        QVERIFY(m_pg.createDatabase(QStringLiteral("coupure")));
        const RegisterServer address = m_pg.server(QStringLiteral("coupure"));
        LeaseStore setup;
        QVERIFY(setup.openServer(address));
        const qint64 id =
            *setup.addLease(makeLease(QStringLiteral("X-1"), day("01/07/2020"), 50000));
        const Lease lease = *setup.lease(id);
        const QString holder = QStringLiteral("coupure");
        QVERIFY(m_pg.exec(holder, QStringLiteral("BEGIN")));
        QVERIFY(m_pg.exec(holder,
                          QStringLiteral("SELECT 1 FROM leases WHERE id = %1 FOR UPDATE").arg(id)));
        bool applied = true, reopened = false;
        StoreError kind = StoreError::None;
        QString said;
        std::unique_ptr<QThread> desk(QThread::create([&] {
            LeaseStore store;
            store.setBusyTimeout(30000);
            if (!store.openServer(address))
                return;
            applied = store.appendRevision(revisionOf(lease, day("01/07/2024"), 52000)).has_value();
            kind = store.errorKind();
            said = store.error();
            // Closed by the cut, it opens again once the server is there.
            reopened = !store.isOpen() && store.openServer(address) && store.lease(lease.id);
        }));
        desk->start();
        QTRY_COMPARE_WITH_TIMEOUT(
            m_pg.value(QStringLiteral("postgres"),
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                      "application_name = 'Velmaris' AND wait_event_type = 'Lock'"))
                .toInt(),
            1, 20000);
        QVERIFY(m_pg.exec(
            QStringLiteral("postgres"),
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                           "application_name = 'Velmaris' AND wait_event_type = 'Lock'")));
        QVERIFY(m_pg.exec(holder, QStringLiteral("ROLLBACK")));
        desk->wait();
        QVERIFY(!applied);
        QCOMPARE(kind, StoreError::Unavailable);
        QVERIFY2(said.contains(QStringLiteral("coupée")), qPrintable(said));
        QVERIFY(reopened);
        QCOMPARE(setup.history(id)->size(), 0u);
        QCOMPARE(setup.lease(id)->rentCents, 50000);
        QCOMPARE(setup.lease(id)->version, 1);
    }
};

VELMARIS_TEST(ServerFaults)
#include "tst_serverfaults.moc"
