#pragma once
// The integration data module: its own connections to the charcoal database and the back office, the
// current copies of the integration settings, the checks of the settings window and the posting run
// that copies every invoice without an export date into the back office, one back-office transaction
// per invoice. No widgets: the window and brasalis-cli both drive it.
#include "backoffice/settings.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace brasalis::platform {
class Clock;
}
namespace brasalis::common {
class Currency;
}

namespace brasalis::backoffice {

// How long a posting waits for another writer of the back office before its note fails.
inline constexpr int kBackOfficeLockWaitSeconds = 10;

// Opens the back office through its ODBC data source (a DSN or a connection string) with the
// back-office login; throws data::DataError with a message that never shows the password. A SQLite
// file named by the connection string must exist (it is never created).
QSqlDatabase openBackOffice(const QString& dataSource, const QString& user, const QString& password,
                            const QString& connectionName);
// The attributes of an ODBC connection string by upper-case key, braced values unquoted.
QHash<QString, QString> odbcAttributes(const QString& connectionString);

// Every double and single quote becomes a space and every "&" an "E".
QString LimpaTexto(const QString& text);
// The next code after `highest`: the last character of a class (digit, upper or lower case letter) that
// gives a code `exists` does not know is stepped, "9" to "0", "Z" to "A", "z" to "a"; "000001" when there
// is no code yet. Empty when every candidate exists.
QString ProximoCodigo(const QString& highest, const std::function<bool(const QString&)>& exists);
// "C" + the kind's first letter + branch + the series' last character + the invoice number's last six
// digits: the note's identity in the back office.
QString noteKeyOf(const QString& fato, const QString& filial, const QString& serie, qint64 nroNfe);

struct PostingResult {
    int selected = 0;     // invoices in the selection
    int posted = 0;       // committed and marked
    int skipped = 0;      // already in the back office
    int failed = 0;       // rolled back (or posted but not marked)
    bool stopped = false; // a pre-check or the connection ended the run
    QString refusal;      // why the run did not start (another run, a read-only database), else empty
};

inline constexpr const char* kAnotherRun =
    "Outro programa está exportando as notas fiscais desta empresa; aguarde ele terminar e tente novamente.";

// The invoice found by the window's undo.
struct FoundInvoice {
    QString fato;
    qint64 nroNfe = 0;
    QString serie;
    QVariant serieValue; // as stored (null for none)
    QDate datNfe;
    QDate datExportacao;
    double vlrTotal = 0;
};

// The failure files of the posting run, in the installation folder.
inline constexpr const char* kFailedNotesFile = "NotasRec.txt";
inline constexpr const char* kFailureLogFile = "ComCarvaoKorda.log";
inline constexpr const char* kEndOfRun = "Fim de Processamento";

class TdtmCvPrincipal {
  public:
    // Takes open connections (their owner closes them) and the settings as the window shows them.
    TdtmCvPrincipal(QSqlDatabase company, QSqlDatabase backOffice, IntegrationSettings settings,
                    QString installDir, const platform::Clock& clock);

    IntegrationSettings& current() { return m_current; }
    const IntegrationSettings& current() const { return m_current; }

    // Every message of the run and of the checks, one line each, as the list shows them.
    void setMessageSink(std::function<void(const QString&)> sink) { m_sink = std::move(sink); }
    void setProgress(std::function<void(int value, int maximum)> progress) {
        m_progress = std::move(progress);
    }
    // Called before each step of an invoice with the step's name (a test reaches into the run here).
    void setBeforeStep(std::function<void(const QString& step)> hook) { m_beforeStep = std::move(hook); }

    // The setting `key` checked against the back office with the field's text; empty when it passes
    // (the text then becomes the current value), else the message. `companyText` is the text of the
    // "Empresa" field. Keys without a check pass.
    QString checkSetting(const QString& key, const QString& text, const QString& companyText);
    // The company and branch of the current settings exist; else the message.
    QString checkCompanyAndBranch();
    // Asks the back office whether it registers linked accounts (when FlagMetaConta is "S") and looks
    // up the sequences of the supplier and customer accounts.
    void determineLinkedAccountMode();
    bool linkedAccountMode() const { return m_linkedAccounts; }

    PostingResult ExportaNotas();

    // The window's undo: the invoice of that kind and number, and putting it back to not exported
    // (only that invoice: number, kind and series).
    std::optional<FoundInvoice> findInvoice(const QString& fato, const QString& number);
    bool clearExportMark(const FoundInvoice& invoice);

    const QStringList& messages() const { return m_messages; }
    QSqlDatabase backOffice() const { return m_bo; }

  private:
    struct StepFailed {
        QString databaseMessage;
    };
    QVariant v(const QString& column) const; // a column of the current row, by its alias
    QString s(const QString& column) const { return v(column).toString(); }
    // An insert or update of the back office, each text fitted to its column.
    QSqlQuery write(const QString& sql, QVariantList values);
    void add(const QString& message);
    void step(const QString& name, const QString& failureMessage, const std::function<void()>& body);

    // The run (postingrun.cpp).
    QString readOnlyCompany() const;
    bool readPage(QList<QVariantMap>& rows, bool first, qint64 afterNumber, qint64 afterId);
    int countSelection();
    QString selectionFrom() const;
    void keepInvoiceValues();
    bool alreadyPosted(QString* foundSeq);
    bool ValidaNota();
    std::optional<QVariantMap> knownRow(const QString& sql, const QVariantList& values);
    bool MarcaExportada();
    void RegistraFalha(const QString& message);
    bool connectionAlive();

    // The registers (postingregisters.cpp).
    QString nextCode(const QString& maxQuery, const QString& existsQuery);
    // The values a supplier and a customer register share, in the order of both tables.
    QVariantList producerRegion() const;
    QVariantList producerHistory() const;
    void GravaEstado();
    void GravaFornecedor();
    void GravaCliente();
    void GravaMunicipio();
    QString GravaMotorista(); // the driver's code

    // The note's records (postingnote.cpp).
    void GravaNota();
    void GravaItem();
    void GravaImpostos();
    void GravaMVClientes();
    void GravaMVFornec();
    void GravaContaPagar();
    void GravaTransporte();
    void GravaMotoristaVRC();
    void GravaDiario(const QString& operacao, const QString& chave, const QString& operador);

    QString edicao() const; // the moment of writing, yyyymmddhhnnss
    QString empresa() const { return m_current.trimmed("Empresa"); }
    QString filial() const { return m_current.trimmed("Filial"); }
    QString operador() const { return m_current.trimmed("Operador"); }
    common::Currency operationValue() const;

    QSqlDatabase m_company, m_bo;
    IntegrationSettings m_current;
    QString m_installDir;
    const platform::Clock& m_clock;
    std::function<void(const QString&)> m_sink;
    std::function<void(int, int)> m_progress;
    std::function<void(const QString&)> m_beforeStep;
    QStringList m_messages;
    QString m_modeloNF;

    bool m_linkedAccounts = false;
    QVariant m_seqContaFornec, m_seqContaCliente;
    QString m_acceptedCompany; // the company code last accepted by its check

    // The invoice being posted.
    QVariantMap m_row;
    QString m_fato, m_noteKey, m_natureza, m_serieNF, m_cfop, m_cfopNome, m_cnpj, m_counterpart;
    qint64 m_nroNfe = 0;
    QDate m_datNfe;
    QVariantMap m_pis, m_cofins;
    QHash<QString, QVariantMap> m_known; // codes found during the run
};

} // namespace brasalis::backoffice
