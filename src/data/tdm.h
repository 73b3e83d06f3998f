#pragma once
// The shared data module: the company database connection, one table object per table view and the
// module's queries. The rules of the table objects (guards, defaults of new rows, look-up columns) belong
// to the subsystems that own the tables; each attaches its own where the module is composed.
#include "data/dataset.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <functional>
#include <vector>

namespace brasalis::data {

// The chosen company's own section of Carvao.INI, read when the module is created.
struct CompanySettings {
    QString produtosCodCarvao, produtosCodMuda, produtosCodOutro;
    QString serie, parcela;           // at most 3 characters
    QString grImpostoPJ, grImpostoPF; // at most 6 characters
    QString enderecoFemago;           // Goiás environmental foundation's address and telephone line
};

// One row of the module's declaration: a table object, the data sources that show it and its master.
struct TableObjectDecl {
    QString component{}; // e.g. "Ent_carvao"
    QString table{};
    QStringList order{};
    QString filterColumn{};
    QVariant filterValue{};
    bool keyset = false;
    bool readOnly = false;
    QStringList columns{};       // empty: every column
    QStringList requiredExtra{}; // required in this view besides the schema's
    QList<ColumnDef> formats{};  // masks of this view besides the schema's
    QStringList sources{};       // data source names, e.g. "Ds_ent_carvao"
    QString master{};            // master component, empty for none
    QStringList masterColumns{}, detailColumns{};
    bool atStartup = true; // opened by openAll (false: a data source the windows open themselves)

    DatasetOptions options() const;
};

class TDm;

// A counted hold on one of the module's table objects. Taking one opens the object when it is closed;
// releasing the last one closes it. The module holds one on every object it opens at start-up, so those
// stay open for the whole session. A window holds one on each shared object it shows and never closes
// the object itself: another window may be showing or editing its current row.
class TableLease {
  public:
    TableLease() = default;
    TableLease(TableLease&& other) noexcept;
    TableLease& operator=(TableLease&& other) noexcept;
    TableLease(const TableLease&) = delete;
    TableLease& operator=(const TableLease&) = delete;
    ~TableLease();

    explicit operator bool() const { return m_table != nullptr; }
    Dataset& table() const { return *m_table; }
    Dataset* operator->() const { return m_table; }

    // Rereads, staying on the same row. A row being edited is left as it is: it belongs to a window
    // still open, and rereading would post it or drop it.
    void refresh();
    // Whether a holder besides this one and the module uses the object: its pending row is not only ours.
    bool isShared() const;
    void release();

  private:
    friend class TDm;
    TableLease(TDm* dm, Dataset* table) : m_dm(dm), m_table(table) {}
    QPointer<TDm> m_dm;
    Dataset* m_table = nullptr;
};

class TDm : public QObject {
    Q_OBJECT
  public:
    // The connection must be open; no table object is opened yet, and no subsystem's rule attached.
    TDm(QSqlDatabase db, CompanySettings settings, platform::Dialogs& dialogs, const platform::Clock& clock,
        QObject* parent = nullptr);
    ~TDm() override;

    // Every table object of the module with its data sources and master, in the order they are opened.
    static const std::vector<TableObjectDecl>& declaration();
    // The table objects opened at start-up, in the order they are declared and opened.
    static const QStringList& tableObjectNames();
    // Opens every table object in order, calling progress(name) before each; a failure throws
    // DataError naming nothing (the caller knows the component from the last progress call).
    // The module keeps a lease on each, so a window's release never closes them.
    void openAll(const std::function<void(const QString&)>& progress = {});

    // A lease on a table object of the module (by component name, or one of the objects reached through
    // table() or dataSource()); opens it when closed, throwing DataError when that fails.
    TableLease lease(const QString& componentName);
    TableLease lease(Dataset& table);
    int leaseCount(const Dataset& table) const; // the module's own lease included

    Dataset& table(const QString& componentName); // throws DataError for an unknown name
    Dataset& Classe();
    Dataset& Parametro();
    Dataset& Vigencia_preco();
    Dataset& Preco();
    Dataset& UF();
    Dataset& Municipio();
    Dataset& Ent_carvao();
    Dataset& Deposito();
    Dataset& Guia();
    Dataset& Cotista();
    Dataset& Irenda();
    Dataset& IRenda_faixa();
    Dataset& RPA();
    Dataset& NFE();
    Dataset& Recibo();
    Dataset& GCA();
    Dataset& Tbest();
    Dataset& TbMunic();
    Dataset& tblempresa();
    Dataset& Sai_Carvao();
    Dataset& NFS();
    Dataset& Romaneio();
    Dataset& TEmpreiteiros();
    Dataset& TCarvoaria();
    Dataset& TNatureza();
    Dataset& Produto();

    // Data sources by name (Ds_ent_carvao, dsest, ...) resolve to their table objects.
    Dataset* dataSource(const QString& name);

    // Queries of the module.
    int qenumlote(); // max(lote) of gca, 0 when empty
    // Whether the state already has a municipality of that name (the new-municipality check).
    bool qevemunicipio(const QString& coduf, const QString& nommunicipio);
    // (Codigo, Nome) ordered by Nome; the data source dsNaturezaPesq is a read-only view of the same rows.
    QList<QPair<QString, QString>> qryNaturezaPesq();

    // The number of the last guide the guide receipt window tried to register; the invoice windows
    // take it into their guide field once that window, opened from their "Inclui guia", has closed.
    int nroUltimaGuia() const;
    void setNroUltimaGuia(int number);

    QSqlDatabase database() const;
    const CompanySettings& settings() const;
    platform::Dialogs& dialogs();
    const platform::Clock& clock() const;

  private:
    friend class TableLease;
    void release(Dataset* table);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace brasalis::data
