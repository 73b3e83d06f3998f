#pragma once
// The shared data module: the company database connection, one table object per table view,
// the module's queries and the rules that hold whichever window writes.
#include "data/dataset.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <vector>

namespace brasalis::data {

// The chosen company's own section of Carvao.INI, read when the module is created.
struct CompanySettings {
    QString produtosCodCarvao, produtosCodMuda, produtosCodOutro;
    QString serie, parcela;           // at most 3 characters
    QString grImpostoPJ, grImpostoPF; // at most 6 characters
};

class TDm : public QObject {
    Q_OBJECT
  public:
    // The connection must be open; no table object is opened yet.
    TDm(QSqlDatabase db, CompanySettings settings, platform::Dialogs& dialogs, const platform::Clock& clock,
        QObject* parent = nullptr);
    ~TDm() override;

    // The table objects in the order they are declared and opened.
    static const QStringList& tableObjectNames();
    // Opens every table object in order, calling progress(name) before each; a failure throws
    // DataError naming nothing (the caller knows the component from the last progress call).
    void openAll(const std::function<void(const QString&)>& progress = {});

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

    QSqlDatabase database() const;
    const CompanySettings& settings() const;
    platform::Dialogs& dialogs();
    const platform::Clock& clock() const;

  private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace brasalis::data
