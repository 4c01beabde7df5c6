/*
 * Tests RouterRecord, an SQLite record of router events, each against a fresh file in its own
 * temporary folder made by init. The helpers build a write event whose before and after
 * configurations hold secret keys, open records, and read a file's bytes, digest and permission
 * mode. RawConnection opens a second SQLite connection that holds locks or changes the file as
 * another program would, and WithoutOverridingPermissions takes away root's power to ignore file
 * modes. The tests that need several processes start the record-writer helper named by
 * KESP_RECORD_WRITER and stay in step with it through its stdin and stdout.
 */
#include <session/RecordLocation.h>
#include <session/RouterRecord.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Kind = RecordProblem::Kind;

// pin, apnPassword and wifiKey must never appear in the file's bytes; ssid must appear, which
// proves the configurations were written at all, so a missing secret is not just an empty file.
const QString pin = QStringLiteral("731946");
const QString apnPassword = QStringLiteral("Apn-Passwort-zz4711");
const QString wifiKey = QStringLiteral("WLAN-Schluessel-qq0815");
const QString ssid = QStringLiteral("Halle-A-Kontrollwert");

// Only the LAN address varies between calls; three of the five keys hold the secret values above.
ConfigurationMap configuration(const QString& lanAddress)
{
    return {{"network.lan.ipaddr", lanAddress},
            {"wireless.radio0_ap.ssid", ssid},
            {"network.mobile.pincode", pin},
            {"network.mobile.password", apnPassword},
            {"wireless.radio0_ap.key", wifiKey}};
}

// The time defaults to a null QDateTime. keysWritten names a secret key as well, and
// findsEventAndLatestConfiguration expects that list back as it was given.
RecordEvent writeEvent(const QString& serial, const QDateTime& time = {})
{
    RecordEvent event;
    event.time = time;
    event.serialNumber = serial;
    event.model = "KESP-Rovured-M";
    event.firmwareRevision = "2.0.0";
    event.program = "kesp-cli";
    event.command = "set";
    event.action = RecordEvent::Action::Write;
    event.result = RecordEvent::Result::Configured;
    event.keysWritten = QStringList{"network.lan.ipaddr", "wireless.radio0_ap.key"};
    event.before = configuration("192.168.1.1");
    event.after = configuration("192.168.10.1");
    event.rssi = "-71";
    return event;
}

// On failure the problem's text is logged before null is returned, so the QVERIFY that fails next
// has a reason in the output.
std::unique_ptr<RouterRecord> openRecord(const QString& path, RouterRecord::Access access = RouterRecord::Access::Write,
                                         std::chrono::milliseconds busyTimeout = RouterRecord::defaultBusyTimeout)
{
    RecordProblem problem;
    auto record = RouterRecord::open(RecordLocation::file(path), access, problem, busyTimeout);
    if (!record)
        qWarning().noquote() << problem.text();
    return record;
}

// An unreadable or missing file gives empty bytes rather than an error, so digestOf still yields a
// value for a target that was never created.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray digestOf(const QString& path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

// lstat reports on a symbolic link itself rather than its target; the mask keeps the permission
// and special bits, and a failed call gives 0, which never equals the expected 0700 or 0600.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(0);
}

// A connection of the test's own, beside the record's: another program at the file.
class RawConnection
{
public:
    // The counter gives each instance its own Qt connection name, so two raw connections, or one
    // beside the record's, never replace each other; a failed open is not reported here but shows
    // up as failing statements in exec.
    explicit RawConnection(const QString& path)
        : name_(QStringLiteral("raw-%1").arg(++count_))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name_);
        database.setDatabaseName(path);
        database.open();
    }
    // database(name_, false) fetches the connection without reopening it; it is closed before
    // removeDatabase.
    ~RawConnection()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // A failed statement is logged together with SQLite's error text, so a failing QVERIFY around
    // it has a reason.
    bool exec(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        if (!query.exec(statement)) {
            qWarning() << statement << query.lastError().text();
            return false;
        }
        return true;
    }
    // Gives the first column of the first row, or an invalid QVariant when the statement fails or
    // returns no rows.
    QVariant value(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        return query.exec(statement) && query.next() ? query.value(0) : QVariant();
    }

private:
    static inline int count_ = 0;
    QString name_;
};

// Root writes whatever a file's permissions say. For as long as this lives, the calling
// thread is without that power (the capabilities stay permitted and come back after),
// so a file without write permission is read-only to it as to any user.
class WithoutOverridingPermissions
{
public:
    // With version 3 the kernel uses two data words, 64 capability bits in all; the three
    // capabilities cleared are all below 32 and so lie in word 0. Only the effective set is
    // reduced while permitted stays, which lets the destructor restore the saved sets; if capget
    // fails, active_ stays false and nothing is changed.
    WithoutOverridingPermissions()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutOverridingPermissions()
    {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }
    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

} // namespace

class RouterRecordTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before each test function; replacing folder_ deletes the previous temporary
    // folder, so no test sees another's record.
    void init();

    void createsDefaultRecordForOwnerOnly();
    void keepsSecretsOutOfTheFile();
    void refusesBadRecord_data();
    void refusesBadRecord();
    void saysLockedAfterTheBusyTimeout();
    void refusesToWriteReadOnlyRecordButReadsIt();
    void listsNewestFirstByRouterTimeAndLimit();
    void findsEventAndLatestConfiguration();
    void recordsAnEventOnceWhateverTimesItIsSent();
    void remembersCertificateWithFirstSeen();
    void twoProcessesAppendingLoseNothing();
    void twoProcessesClaimEachSerialOnce();
    void takesOverAVanishedBenchsClaimAfterItsTimeout();
    void processKilledMidEventLeavesRecordConsistent();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;
};

void RouterRecordTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    path_ = folder_->filePath("record.sqlite");
}

// After one append, the test expects the folders made to be mode 0700 and the record with its -wal
// and -shm files to be 0600.
void RouterRecordTest::createsDefaultRecordForOwnerOnly()
{
    // The default record lives in the data folder XDG_DATA_HOME names, in a folder made
    // for the owner alone; the file and SQLite's files beside it are the owner's only.
    const QString data = folder_->filePath("data");
    // The variable is unset at the end so later tests do not resolve the default location into
    // this folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    const RecordLocation location = RecordLocation::defaultFile();
    QCOMPARE(location.filePath(), data + "/kesp-configurator/record.sqlite");

    RecordProblem problem;
    auto record = RouterRecord::open(location, RouterRecord::Access::Write, problem);
    QVERIFY2(record, qPrintable(problem.text()));
    RecordEvent event = writeEvent("RO0001");
    QVERIFY(record->append(event));
    QCOMPARE(modeOf(data), mode_t(0700));
    QCOMPARE(modeOf(data + "/kesp-configurator"), mode_t(0700));
    QCOMPARE(modeOf(location.filePath()), mode_t(0600));
    QCOMPARE(modeOf(location.filePath() + "-wal"), mode_t(0600));
    QCOMPARE(modeOf(location.filePath() + "-shm"), mode_t(0600));
    qunsetenv("XDG_DATA_HOME");
}

// Twenty events are written, then the main file and the WAL file are checked together for the SSID
// and the three secrets. Read back, the event keeps the LAN address but lacks the secret keys in
// both before and after; once the record is closed, the main file alone holds the data and is
// checked again.
void RouterRecordTest::keepsSecretsOutOfTheFile()
{
    auto record = openRecord(path_);
    QVERIFY(record);
    for (int i = 0; i < 20; ++i) {
        RecordEvent event = writeEvent(QString("RO%1").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY2(record->append(event), qPrintable(record->problem().text()));
    }
    // While the record is open the events stand in the WAL file; once closed, in the file.
    const auto secretIn = [](const QByteArray& bytes) {
        for (const QString& secret : {pin, apnPassword, wifiKey}) {
            if (bytes.contains(secret.toUtf8()))
                return secret;
        }
        return QString();
    };
    const QByteArray written = fileBytes(path_) + fileBytes(path_ + "-wal");
    QVERIFY2(written.contains(ssid.toUtf8()), "the configurations were not recorded at all");
    QCOMPARE(secretIn(written), QString());

    // 1 is the id of the first event appended to the new file.
    const auto recorded = record->event(1);
    QVERIFY(recorded && recorded->after);
    QCOMPARE(recorded->after->value("network.lan.ipaddr"), QString("192.168.10.1"));
    QVERIFY(!recorded->after->contains("network.mobile.pincode"));
    QVERIFY(!recorded->before->contains("wireless.radio0_ap.key"));

    record.reset();
    const QByteArray checkpointed = fileBytes(path_);
    QVERIFY(checkpointed.contains(ssid.toUtf8()));
    QCOMPARE(secretIn(checkpointed), QString());
}

// Each row names how the file at path_ is spoiled and the kind of problem both kinds of open must
// report.
void RouterRecordTest::refusesBadRecord_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("kind");
    QTest::newRow("symbolic link to a record") << "link" << int(Kind::SymbolicLink);
    QTest::newRow("symbolic link to nothing") << "dangling link" << int(Kind::SymbolicLink);
    QTest::newRow("folder") << "folder" << int(Kind::NotAFile);
    QTest::newRow("not a database") << "text" << int(Kind::Corrupt);
    QTest::newRow("damaged database") << "damaged" << int(Kind::Corrupt);
    QTest::newRow("another program's database") << "foreign" << int(Kind::ForeignDatabase);
    QTest::newRow("newer schema version") << "newer" << int(Kind::NewerSchema);
}

// Each fixture spoils the file at path_ in its own way. Opening it for writing or for reading must
// fail with the row's kind and a one-line message naming the path, and must leave both path_ and
// the link's target byte for byte as they were.
void RouterRecordTest::refusesBadRecord()
{
    QFETCH(QString, fixture);
    QFETCH(int, kind);
    const QString target = folder_->filePath("target.sqlite");
    // These fixtures need a real record first: "link" builds it at the target it then links to,
    // "newer" needs the schema table to edit, and "damaged" needs more than two 4096-byte pages,
    // which 50 events give.
    if (fixture == "link" || fixture == "newer" || fixture == "damaged") {
        auto record = openRecord(fixture == "link" ? target : path_);
        QVERIFY(record);
        for (int i = 0; i < 50; ++i) {
            RecordEvent event = writeEvent("RO0001");
            QVERIFY(record->append(event));
        }
    }
    if (fixture == "link" || fixture == "dangling link")
        QVERIFY(QFile::link(target, path_));
    if (fixture == "folder")
        QVERIFY(QDir().mkdir(path_));
    if (fixture == "text") {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("serialNumber;result\nRO0001;configured\n").repeated(200));
    }
    if (fixture == "damaged") {
        // The pages past the first overwritten: the header still says SQLite.
        QFile file(path_);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 8192);
        file.seek(4096);
        // Every byte from offset 4096 to the end is overwritten; the first 4096 bytes, SQLite's
        // header among them, stay intact, so the file still looks like a database.
        file.write(QByteArray(int(file.size()) - 4096, '\x5a'));
    }
    if (fixture == "foreign") {
        RawConnection raw(path_);
        QVERIFY(raw.exec("CREATE TABLE contacts (name TEXT)"));
        QVERIFY(raw.exec("INSERT INTO contacts VALUES ('Anna')"));
    }
    if (fixture == "newer") {
        RawConnection raw(path_);
        // Marks the schema as version 2, which the row expects to be reported as NewerSchema.
        QVERIFY(raw.exec("UPDATE record_schema SET version = 2"));
    }
    const QByteArray before = digestOf(path_);
    const QByteArray targetBefore = digestOf(target);

    for (const auto access : {RouterRecord::Access::Write, RouterRecord::Access::Read}) {
        RecordProblem problem;
        QVERIFY(!RouterRecord::open(RecordLocation::file(path_), access, problem));
        QCOMPARE(int(problem.kind()), kind);
        // One line each way, naming the file.
        QVERIFY(problem.text().contains(path_));
        QVERIFY(!problem.text().contains('\n'));
        QVERIFY(problem.sentence().contains(path_));
        QVERIFY(problem.text(RecordProblem::Consequence::GoingOn).endsWith("; going on without recording"));
    }
    // Never altered, and nothing made behind a link.
    QCOMPARE(digestOf(path_), before);
    QCOMPARE(digestOf(target), targetBefore);
    if (fixture == "dangling link")
        QVERIFY(!QFileInfo::exists(target));
}

// With a 300 ms busy timeout, another connection holds an exclusive transaction that has already
// written a row. The append must fail only after waiting, with at least 250 ms allowed for timer
// slack, and say the wait as "0.3 s"; opening for writing must fail as Locked too.
void RouterRecordTest::saysLockedAfterTheBusyTimeout()
{
    using namespace std::chrono_literals;
    auto record = openRecord(path_, RouterRecord::Access::Write, 300ms);
    QVERIFY(record);
    RawConnection other(path_);
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    // The insert makes the exclusive transaction a real write, so the record cannot read past it
    // from the WAL.
    QVERIFY(other.exec("INSERT INTO routers (serial_number, model, first_seen, last_seen) VALUES ('X', '', '', '')"));

    QElapsedTimer waited;
    waited.start();
    RecordEvent event = writeEvent("RO0001");
    QVERIFY(!record->append(event));
    QVERIFY2(waited.elapsed() >= 250, "it did not wait for the lock");
    QCOMPARE(record->problem().kind(), Kind::Locked);
    QCOMPARE(record->problem().text(), QString("record %1 is locked by another program (waited 0.3 s)").arg(path_));
    RecordProblem problem;
    QVERIFY(!RouterRecord::open(RecordLocation::file(path_), RouterRecord::Access::Write, problem, 300ms));
    QCOMPARE(problem.kind(), Kind::Locked);

    // Once the other program is done, recording goes on, and the failed event left nothing.
    QVERIFY(other.exec("COMMIT"));
    QVERIFY(record->append(event));
    // The same event object is appended again after the failure; a count of 1 shows the failed
    // attempt left no row behind.
    QCOMPARE(record->events({})->size(), std::size_t(1));
}

// With write permission removed, opening for writing must fail as ReadOnly with the exact message,
// while a reader still lists the one event; the unchanged digest after the reader closes shows
// that reading did not write to the file.
void RouterRecordTest::refusesToWriteReadOnlyRecordButReadsIt()
{
    {
        auto record = openRecord(path_);
        QVERIFY(record);
        RecordEvent event = writeEvent("RO0001");
        QVERIFY(record->append(event));
    }
    QVERIFY(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = digestOf(path_);
    std::optional<WithoutOverridingPermissions> reduced;
    // Run as root, the permission check applies only once the capabilities are dropped; if they
    // cannot be dropped, or the file still opens for appending, the test is skipped rather than
    // failing.
    if (geteuid() == 0) {
        reduced.emplace();
        if (!reduced->active() || QFile(path_).open(QIODevice::Append))
            QSKIP("running as root, and root's power over file permissions cannot be set aside here");
    }
    RecordProblem problem;
    QVERIFY(!RouterRecord::open(RecordLocation::file(path_), RouterRecord::Access::Write, problem));
    QCOMPARE(problem.kind(), Kind::ReadOnly);
    QCOMPARE(problem.text(), QString("record %1 is read-only; nothing can be recorded in it").arg(path_));

    auto reader = openRecord(path_, RouterRecord::Access::Read);
    QVERIFY(reader);
    QCOMPARE(reader->events({})->size(), std::size_t(1));
    reader.reset();
    QCOMPARE(digestOf(path_), before);
}

// Events are appended out of time order, and listed is expected newest first by event time, with
// the later-appended event first when times are equal. The filter's fields, as used here, are
// serial, since, action and a limit where 0 means no limit; the since bound is inclusive, so
// RO0001@20 is listed.
void RouterRecordTest::listsNewestFirstByRouterTimeAndLimit()
{
    auto record = openRecord(path_);
    QVERIFY(record);
    const QDateTime start = QDateTime::fromString("2026-12-16T08:00:00Z", Qt::ISODate);
    // Appended out of time order, as an outbox delivers late: the time decides the order.
    const QList<QPair<QString, int>> appended = {{"RO0001", 10}, {"RO0002", 30}, {"RO0001", 20},
                                                 {"RO0003", 5},  {"RO0001", 40}, {"RO0002", 40}};
    for (const auto& [serial, minutes] : appended) {
        RecordEvent event = writeEvent(serial, start.addSecs(minutes * 60));
        QVERIFY(record->append(event));
    }
    const auto listed = [&](const RouterRecord::Filter& filter) {
        QStringList events;
        record->events(filter, [&](const RecordEvent& event) {
            // Each event is formatted as serial@minutes after start, e.g. RO0002 at start plus
            // 2400 s gives "RO0002@40".
            events << QString("%1@%2").arg(event.serialNumber).arg(start.secsTo(event.time) / 60);
        });
        return events.join(' ');
    };
    // Equal times: the later appended first.
    QCOMPARE(listed({}), QString("RO0002@40 RO0001@40 RO0002@30 RO0001@20 RO0001@10 RO0003@5"));
    QCOMPARE(listed({"RO0001", {}, {}, 0}), QString("RO0001@40 RO0001@20 RO0001@10"));
    QCOMPARE(listed({{}, start.addSecs(20 * 60), {}, 0}), QString("RO0002@40 RO0001@40 RO0002@30 RO0001@20"));
    QCOMPARE(listed({{}, {}, {}, 2}), QString("RO0002@40 RO0001@40"));
    // All events are Write actions, so a Rollout filter lists nothing.
    QCOMPARE(listed({{}, {}, RecordEvent::Action::Rollout, 0}), QString());
}

// latestConfiguration must pass over the later failed event, which has no configurations, and
// RO0002's event, and return the second event with 10.0.0.1. Looking up the failed event must
// return its reason, its keys written, its time and this machine's workstation name, with no
// configurations.
void RouterRecordTest::findsEventAndLatestConfiguration()
{
    auto record = openRecord(path_);
    QVERIFY(record);
    RecordEvent first = writeEvent("RO0001");
    QVERIFY(record->append(first));
    RecordEvent second = writeEvent("RO0001");
    second.after = configuration("10.0.0.1");
    QVERIFY(record->append(second));
    // A later event that recorded no configuration does not count as the latest one.
    RecordEvent failed = writeEvent("RO0001");
    failed.result = RecordEvent::Result::Failed;
    failed.reason = "the connection to the router was lost";
    failed.before.reset();
    failed.after.reset();
    QVERIFY(record->append(failed));
    RecordEvent other = writeEvent("RO0002");
    other.after = configuration("172.16.0.1");
    QVERIFY(record->append(other));

    const auto latest = record->latestConfiguration("RO0001");
    QVERIFY(latest);
    QCOMPARE(latest->id, second.id);
    QCOMPARE(latest->configuration()->value("network.lan.ipaddr"), QString("10.0.0.1"));

    const auto found = record->event(failed.id);
    QVERIFY(found);
    QCOMPARE(found->reason, failed.reason);
    QVERIFY(!found->before && !found->after);
    QCOMPARE(found->keysWritten, failed.keysWritten);
    QCOMPARE(found->time, failed.time);
    QCOMPARE(found->workstation, RouterRecord::workstation());

    // A missing id gives null and leaves the problem empty: not finding an event is not a failure.
    QVERIFY(!record->event(999));
    QVERIFY(record->problem().isEmpty());
    QVERIFY(!record->latestConfiguration("RO0099"));
}

// A copy with its id reset to 0 is appended again, and the record must still hold exactly one
// event.
void RouterRecordTest::recordsAnEventOnceWhateverTimesItIsSent()
{
    auto record = openRecord(path_);
    QVERIFY(record);
    RecordEvent event = writeEvent("RO0001");
    QVERIFY(record->append(event));
    RecordEvent again = event;
    again.id = 0;
    QVERIFY(record->append(again));
    QCOMPARE(record->events({})->size(), std::size_t(1));
}

// Before any certificate is remembered, the lookup gives null with no problem. firstSeen must lie
// between a moment just before the call and now, and a second fingerprint replaces the first.
void RouterRecordTest::remembersCertificateWithFirstSeen()
{
    auto record = openRecord(path_);
    QVERIFY(record);
    QVERIFY(!record->knownCertificate("RO0001"));
    QVERIFY(record->problem().isEmpty());

    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    QVERIFY(record->rememberCertificate("RO0001", "AA:BB"));
    QVERIFY(record->noteRouter("RO0001", "KESP-Rovured-M"));
    const auto known = record->knownCertificate("RO0001");
    QVERIFY(known);
    QCOMPARE(known->fingerprint, QString("AA:BB"));
    QVERIFY(known->firstSeen >= before && known->firstSeen <= QDateTime::currentDateTimeUtc());

    QVERIFY(record->rememberCertificate("RO0001", "CC:DD"));
    QCOMPARE(record->knownCertificate("RO0001")->fingerprint, QString("CC:DD"));
    QVERIFY(!record->knownCertificate("RO0002"));
}

// Opening here creates the file, so both writers find an existing record. Each writer says "ready"
// once its record is open and then waits for a line, so both are open before either appends; 150
// events each must all arrive as 300 distinct serials.
void RouterRecordTest::twoProcessesAppendingLoseNothing()
{
    QVERIFY(openRecord(path_));
    constexpr int each = 150;
    QProcess first;
    QProcess second;
    first.start(KESP_RECORD_WRITER, {"append", path_, "A", QString::number(each), "--on-go"});
    second.start(KESP_RECORD_WRITER, {"append", path_, "B", QString::number(each), "--on-go"});
    // Both open, then both go: neither is done before the other begins.
    for (QProcess* writer : {&first, &second}) {
        // Reads until a whole line is buffered, giving up if no output arrives for 30 s; the
        // comparison after it then fails on a short read.
        while (!writer->canReadLine() && writer->waitForReadyRead(30000)) {
        }
        QCOMPARE(writer->readLine(), QByteArray("ready\n"));
    }
    for (QProcess* writer : {&first, &second})
        writer->write("go\n");
    for (QProcess* writer : {&first, &second}) {
        QVERIFY(writer->waitForFinished(60000));
        QCOMPARE(writer->exitCode(), 0);
    }
    auto record = openRecord(path_, RouterRecord::Access::Read);
    QVERIFY(record);
    QSet<QString> serials;
    record->events({}, [&](const RecordEvent& event) { serials << event.serialNumber; });
    QCOMPARE(serials.size(), 2 * each);
    QVERIFY(serials.contains("A-0") && serials.contains(QString("B-%1").arg(each - 1)));
}

// Two writers claim RO-0 to RO-39 in the same order; the claim timeout of 600000 ms is far longer
// than the test, so no claim lapses. Across both outputs there must be 40 "taken" lines, all
// different, and exactly 40 recorded events: each serial configured once.
void RouterRecordTest::twoProcessesClaimEachSerialOnce()
{
    // Two roll-outs on one laptop share its file as a team shares a server.
    QVERIFY(openRecord(path_));
    constexpr int serials = 40;
    QProcess first;
    QProcess second;
    for (QProcess* bench : {&first, &second})
        bench->start(KESP_RECORD_WRITER, {"claim", path_, "600000", "RO", QString::number(serials), "--on-go"});
    for (QProcess* bench : {&first, &second}) {
        while (!bench->canReadLine() && bench->waitForReadyRead(30000)) {
        }
        QCOMPARE(bench->readLine(), QByteArray("ready\n"));
    }
    for (QProcess* bench : {&first, &second})
        bench->write("go\n");
    QStringList taken;
    for (QProcess* bench : {&first, &second}) {
        QVERIFY(bench->waitForFinished(60000));
        QCOMPARE(bench->exitCode(), 0);
        for (const QByteArray& line : bench->readAllStandardOutput().split('\n')) {
            // mid(6) drops "taken " to leave the serial.
            if (line.startsWith("taken "))
                taken << QString::fromUtf8(line.mid(6));
        }
    }
    QCOMPARE(taken.size(), serials);
    QCOMPARE(QSet<QString>(taken.begin(), taken.end()).size(), serials);
    auto record = openRecord(path_, RouterRecord::Access::Read);
    QCOMPARE(record->events({})->size(), std::size_t(serials));
}

// The holder claims RO0007 and is killed with SIGKILL, so its claim is never finished. A claim
// with again set is refused as HeldElsewhere, naming the dead holder's process id; retrying with a
// 1.5 s timeout must take it within 15 s, and at least 1 s after the first try.
void RouterRecordTest::takesOverAVanishedBenchsClaimAfterItsTimeout()
{
    using namespace std::chrono_literals;
    QVERIFY(openRecord(path_));
    QProcess holder;
    holder.start(KESP_RECORD_WRITER, {"hold", path_, "RO0007"});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    const qint64 holderProcess = holder.processId();
    ::kill(pid_t(holderProcess), SIGKILL);
    QVERIFY(holder.waitForFinished());

    auto record = openRecord(path_);
    QVERIFY(record);
    QElapsedTimer waited;
    waited.start();
    const RecordClaim refused = record->claim("RO0007", 1500ms, true);
    QCOMPARE(refused.verdict, RecordClaim::Verdict::HeldElsewhere);
    QCOMPARE(refused.process, holderProcess);
    QTRY_VERIFY_WITH_TIMEOUT(record->claim("RO0007", 1500ms, false).taken(), 15000);
    QVERIFY(waited.elapsed() >= 1000);
    // Ended with its result, it is done: passed over, unless again.
    RecordEvent event = writeEvent("RO0007");
    // Once finished, a plain claim sees the serial as Done, while a claim with again set may take
    // it once more.
    QVERIFY(record->finish(event));
    QCOMPARE(record->claim("RO0007", 1500ms, false).verdict, RecordClaim::Verdict::Done);
    QVERIFY(record->claim("RO0007", 1500ms, true).taken());
}

// The writer appends without waiting for go; after at least 30 "appended" lines it is killed with
// SIGKILL mid-stream. SQLite's integrity check must pass, and every event must have its one
// configurations row.
void RouterRecordTest::processKilledMidEventLeavesRecordConsistent()
{
    QVERIFY(openRecord(path_));
    QProcess writer;
    writer.start(KESP_RECORD_WRITER, {"append", path_, "K", "100000"});
    QVERIFY(writer.waitForStarted());
    int appended = 0;
    while (appended < 30 && writer.waitForReadyRead(30000))
        appended += int(writer.readAllStandardOutput().count("appended"));
    QVERIFY(appended >= 30);
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());

    RawConnection raw(path_);
    QCOMPARE(raw.value("PRAGMA integrity_check").toString(), QString("ok"));
    // Every event it recorded is whole: its configurations came with it.
    const int events = raw.value("SELECT count(*) FROM events").toInt();
    // More events than lines read may be stored: an event can be committed before its line is
    // printed or read.
    QVERIFY(events >= appended);
    QCOMPARE(raw.value("SELECT count(*) FROM event_configurations").toInt(), events);
    // Appending after the kill shows that no lock or half-written transaction was left to block
    // later writers.
    auto record = openRecord(path_);
    QVERIFY(record);
    RecordEvent event = writeEvent("RO0001");
    QVERIFY(record->append(event));
}

QTEST_GUILESS_MAIN(RouterRecordTest)
#include "RouterRecordTest.moc"
