// The review grid's model follows every change of the results document
// with the begin/end announcements views rely on.

#include "engine/results/resultsdocument.h"
#include "ui/results/reviewgridmodel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a record whose fields are all empty except the name, so the rows in this test differ only
// by name.
ResultsRecord named(const QString &name)
{
    QStringList fields(ResultsFieldCount, QString());
    fields[NameField] = name;
    return ResultsRecord::fromFields(fields);
}

} // namespace

class TestReviewGridModel : public QObject
{
    Q_OBJECT

private slots:
    void followsEveryChange();
};

void TestReviewGridModel::followsEveryChange()
{
    QTemporaryDir dir;
    QTemporaryDir state;
    // Points XDG_STATE_HOME at a throwaway directory for the length of the test; the variable is
    // unset again at the end.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two records, A and B, each line ended by CRLF; the load below must therefore give two
        // rows.
        file.write(named(QStringLiteral("A")).line() + "\r\n" + named(QStringLiteral("B")).line() + "\r\n");
    }
    ResultsDocument document;
    ReviewGridModel model(&document);
    // The tester checks the model's consistency after every change it announces and reports any
    // breach as a QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Column 2 is the Name column, as the horizontal heading checked after the load confirms.
    auto nameAt = [&](int row) { return model.index(row, 2).data().toString(); };
    // Vertical headings are one-based row numbers: after the insert below, row 3 (C) shows 4.
    auto numberAt = [&](int row) { return model.headerData(row, Qt::Vertical, Qt::DisplayRole).toInt(); };

    // The spies are created before the load, so every count below includes only the document
    // operations that follow.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy numbers(&model, &QAbstractItemModel::headerDataChanged);

    document.load(path);
    // A load is announced as one reset, not as row insertions.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));

    document.append(named(QStringLiteral("C")));
    QCOMPARE(inserted.size(), 1);
    // The append gave A, B, C; inserting at 0 gives first, A, B, C.
    document.insert(0, named(QStringLiteral("first")));
    QCOMPARE(inserted.size(), 2);
    // The rows below an inserted one are numbered anew.
    const QVariantList renumbered = numbers.takeLast();
    QCOMPARE(renumbered.at(0).value<Qt::Orientation>(), Qt::Vertical);
    QCOMPARE(renumbered.at(1).toInt(), 1);
    QCOMPARE(renumbered.at(2).toInt(), 3);
    QCOMPARE(nameAt(0), QStringLiteral("first"));
    QCOMPARE(numberAt(3), 4);

    // A persistent index follows its record through a move.
    const QPersistentModelIndex c = model.index(3, 2);
    // Moving row 3 to row 1 gives first, C, A, B, so the persistent index on C must now report row
    // 1.
    document.move(3, 1);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(c.row(), 1);
    QCOMPARE(c.data().toString(), QStringLiteral("C"));
    // Moving row 0 to row 3 sends first to the end: C, A, B, first.
    document.move(0, 3);
    QCOMPARE(moved.size(), 2);
    QCOMPARE(nameAt(3), QStringLiteral("first"));

    // Replacing row 1 (A) is announced as a data change, not a removal and insertion; rows are now
    // C, A2, B, first.
    document.replace(1, named(QStringLiteral("A2")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(nameAt(1), QStringLiteral("A2"));

    // Removing C leaves A2, B, first.
    document.remove(0);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(model.rowCount(), 3);

    // New row i takes old row i of the list, so old row 2 (first) leads; a reorder is announced as
    // a reset.
    document.reorder({2, 1, 0});
    QCOMPARE(reset.size(), 2);
    QCOMPARE(nameAt(0), QStringLiteral("first"));

    // A save that merges with what another program wrote shows the result.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Another writer adds a record to the file while the document holds three rows, so the
        // save has to merge.
        file.write(named(QStringLiteral("theirs")).line() + "\r\n");
    }
    QVERIFY(document.save().merged);
    QCOMPARE(reset.size(), 3);
    // The merged save resets the model to the three rows plus the other writer's one.
    QCOMPARE(model.rowCount(), 4);
    QVERIFY(document.hasUnsavedChanges() == false);

    document.load(path);
    // Reloading the saved file gives the same four rows the model already showed.
    QCOMPARE(model.rowCount(), 4);
    qunsetenv("XDG_STATE_HOME");
}

QTEST_MAIN(TestReviewGridModel)
#include "tst_reviewgridmodel.moc"
