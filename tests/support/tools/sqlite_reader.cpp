// Another program reading a company database: it opens the file through SQLite, reads, and closes.
// Were it the last connection, SQLite would checkpoint and delete the write-ahead log on closing.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sqlite_reader DATABASE\n");
        return 2;
    }
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
        QSqlQuery query(db);
        if (!db.open() || !query.exec("SELECT count(*) FROM sqlite_master") || !query.next()) {
            std::fprintf(stderr, "sqlite_reader: cannot read %s\n", argv[1]);
            status = 1;
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("reader");
    return status;
}
