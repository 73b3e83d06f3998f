// Every column name written outside the schema declaration names a column of its table object's view.
// Two checks, each shown to catch a misspelling:
//  - the sources: a literal name given to a field (field, value, setValue, findField, cachedValue,
//    locate), to a binding, or to a grid's columns must be a field of the table object it is given to
//    when the code says which one, else a field of some table object (a stored column or a look-up);
//  - the windows: every registered window is built over the data module (a binding to an unknown name
//    throws there) and every grid in it shows only fields of its table object, however the names were
//    written (tables of columns, helpers).
#include "data/schema.h"
#include "data/tdm.h"
#include "forms/grid.h"
#include "receiving/registration.h"
#include "reference/registration.h"
#include "reports/windows/registration.h"
#include "shell/windowregistry.h"

#include "support/modulefixture.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

using namespace brasalis;

namespace {

// The names each table object of the module offers, and the names some table object offers.
struct Views {
    QHash<QString, QSet<QString>> byObject; // component name -> lower-case field names
    QSet<QString> any;
};

struct SourceFile {
    QString name;
    QString text;
};

// A name that is not where the code gives it: `object` is the table object it was given to, empty when
// the code does not say which one (then no table object has it).
struct Problem {
    QString file;
    int line;
    QString name;
    QString object;
    QString text() const {
        return QString("%1:%2: \"%3\" %4")
            .arg(file)
            .arg(line)
            .arg(name, object.isEmpty() ? QString("is no field of any table object")
                                        : QString("is no field of %1").arg(object));
    }
};

// The text with comments blanked (lines kept) and the Qt wrappers around literals dropped, so that
// every name given reads "NAME".
QString plainSource(const QString& text) {
    QString out;
    out.reserve(text.size());
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar n = i + 1 < text.size() ? text[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == '/' && (n == '/' || n == '*')) {
                state = n == '/' ? Line : Block;
                out += "  ";
                ++i;
                continue;
            }
            if (c == '"') state = String;
            if (c == '\'') state = Char;
            out += c;
            break;
        case Line:
            if (c == '\n') state = Code;
            out += c == '\n' ? c : QChar(' ');
            break;
        case Block:
            if (c == '*' && n == '/') {
                state = Code;
                out += "  ";
                ++i;
                continue;
            }
            out += c == '\n' ? c : QChar(' ');
            break;
        case String:
        case Char:
            out += c;
            if (c == '\\' && i + 1 < text.size()) {
                out += n;
                ++i;
            } else if (c == (state == String ? '"' : '\'')) {
                state = Code;
            }
            break;
        }
    }
    static const QRegularExpression wrapper(
        R"((?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1|QString::fromUtf8|QString)\s*\(\s*("[^"\\]*")\s*\))");
    out.replace(wrapper, "\\1");
    return out;
}

// The arguments of the call whose '(' is at `open`, split at its own commas.
QStringList arguments(const QString& text, qsizetype open) {
    QStringList args;
    QString current;
    int depth = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '"' || c == '\'') {
            const qsizetype start = i;
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
            current += text.mid(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') {
            if (depth == 0) {
                args << current.trimmed();
                return args;
            }
            --depth;
        }
        if (c == ',' && depth == 0) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return args;
}

QStringList literals(const QString& text) {
    static const QRegularExpression literal(R"re("([^"\\]*)")re");
    QStringList names;
    for (const auto& m : literal.globalMatch(text))
        names << m.captured(1);
    return names;
}

// The name when the argument is one literal.
QString literal(const QString& argument) {
    static const QRegularExpression single(R"re(^"([^"\\]*)"$)re");
    const auto m = single.match(argument);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The first literal of each {"NAME", "Title"} pair of a column list.
QStringList gridColumnNames(const QString& argument) {
    static const QRegularExpression pair(R"re(\{\s*"([^"\\]*)")re");
    QStringList names;
    for (const auto& m : pair.globalMatch(argument))
        names << m.captured(1);
    return names;
}

// What an expression denotes: no table object, a table object the code does not name, or one of the
// module's table objects by component name.
struct Target {
    enum Kind { None, AnyDataset, Object } kind = None;
    QString object;
};

class Checker {
  public:
    Checker(QList<SourceFile> files, Views views, QStringList objectNames)
        : m_views(std::move(views)), m_objects(std::move(objectNames)) {
        for (SourceFile& f : files)
            m_files << SourceFile{f.name, plainSource(f.text)};
        // Accessors returning a table object, with what they return.
        static const QRegularExpression accessor(
            R"(Dataset\s*&\s*(\w+)\s*\(\s*\)\s*(?:const\s*)?\{\s*return\s+([^;]+);)");
        for (const SourceFile& f : m_files)
            for (const auto& m : accessor.globalMatch(f.text))
                m_accessors[m.captured(1)] << Accessor{m.captured(2), f.name};
        // Look-ups declared outside the module are names of their table objects too.
        static const QRegularExpression lookup(R"re(addLookupField\s*\(\s*"([^"\\]*)")re");
        for (const SourceFile& f : m_files)
            for (const auto& m : lookup.globalMatch(f.text))
                m_views.any << m.captured(1).toLower();
    }

    QList<Problem> check() {
        QList<Problem> problems;
        for (const SourceFile& f : m_files)
            checkFile(f, problems);
        std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
            return std::tie(a.file, a.line) < std::tie(b.file, b.line);
        });
        return problems;
    }

  private:
    struct Accessor {
        QString body;
        QString file;
    };

    // The declarations an identifier may come from: the file, and its header or source beside it.
    QString scopeOf(const QString& file) const {
        const QString stem = file.left(file.lastIndexOf('.'));
        QString scope;
        for (const SourceFile& f : m_files)
            if (f.name.left(f.name.lastIndexOf('.')) == stem) scope += f.text + '\n';
        return scope;
    }

    Target resolve(QString expr, const QString& file, int depth = 0) const {
        expr.remove(QRegularExpression(R"(\s)"));
        while (expr.startsWith('*') || expr.startsWith('&'))
            expr.remove(0, 1);
        if (expr.startsWith("this->")) expr.remove(0, 6);
        if (depth > 4 || expr.isEmpty()) return {};
        static const QRegularExpression byName(R"re((?:^|\.|->)table\("(\w+)"\)$)re");
        if (const auto m = byName.match(expr); m.hasMatch()) return object(m.captured(1));
        static const QRegularExpression call(R"((?:^|\.|->)(\w+)\(\)$)");
        if (const auto m = call.match(expr); m.hasMatch()) {
            const QString name = m.captured(1);
            if (m_objects.contains(name)) return object(name);
            if (!m_accessors.contains(name)) return {};
            return merge(m_accessors.value(name), depth);
        }
        static const QRegularExpression identifier(R"(^\w+$)");
        if (!identifier.match(expr).hasMatch()) return {};
        return declared(expr, file, depth);
    }

    Target object(const QString& name) const {
        return m_views.byObject.contains(name) ? Target{Target::Object, name}
                                               : Target{Target::AnyDataset, {}};
    }

    // Several sources of one name: the table object when they all agree on it.
    Target merge(const QList<Target>& targets) const {
        QSet<QString> objects;
        bool dataset = false, unnamed = false;
        for (const Target& t : targets) {
            dataset = dataset || t.kind != Target::None;
            unnamed = unnamed || t.kind != Target::Object;
            if (t.kind == Target::Object) objects << t.object;
        }
        if (!dataset) return {};
        if (objects.size() == 1 && !unnamed) return object(*objects.begin());
        return {Target::AnyDataset, {}};
    }

    Target merge(const QList<Accessor>& accessors, int depth) const {
        QList<Target> targets;
        for (const Accessor& a : accessors)
            targets << resolve(a.body, a.file, depth + 1);
        return merge(targets);
    }

    // A variable: what its declarations in scope give it. A parameter, member or local declared without
    // an initialiser here names no table object of its own.
    Target declared(const QString& name, const QString& file, int depth) const {
        const QString scope = scopeOf(file);
        const QString n = QRegularExpression::escape(name);
        QList<Target> targets;
        int typed = 0; // declarations spelt Dataset accounted for
        const QRegularExpression initialised(
            QString(R"(((?:data::)?Dataset|auto)\s*&\s*%1\s*=\s*([^;]+);)").arg(n));
        for (const auto& m : initialised.globalMatch(scope)) {
            const Target t = resolve(m.captured(2), file, depth + 1);
            const bool dataset = m.captured(1) != "auto";
            typed += dataset;
            if (t.kind != Target::None)
                targets << t;
            else if (dataset)
                targets << Target{Target::AnyDataset, {}};
        }
        // The table object of a rule: Xxx().afterInsert = [..](Dataset& t) { ... }
        const QRegularExpression rule(
            QString(
                R"((\w+)\(\)\s*\.\s*(?:afterInsert|beforePost|afterPost|beforeDelete)\s*=\s*\[[^\]]*\]\s*\(\s*(?:data::)?Dataset\s*&\s*%1\s*\))")
                .arg(n));
        for (const auto& m : rule.globalMatch(scope)) {
            ++typed;
            targets << resolve(m.captured(1) + "()", file, depth + 1);
        }
        const QRegularExpression any(QString(R"((?:data::)?Dataset\s*[&*]?\s*%1\b)").arg(n));
        int declarations = 0;
        for (auto it = any.globalMatch(scope); it.hasNext(); it.next())
            ++declarations;
        if (declarations > typed) targets << Target{Target::AnyDataset, {}};
        return merge(targets);
    }

    void expect(const SourceFile& f, qsizetype at, const QString& name, const Target& target,
                QList<Problem>& problems) const {
        if (name.isEmpty() || target.kind == Target::None) return;
        const int line = int(f.text.left(at).count('\n')) + 1;
        if (target.kind == Target::Object) {
            if (!m_views.byObject.value(target.object).contains(name.toLower()))
                problems << Problem{f.name, line, name, target.object};
        } else if (!m_views.any.contains(name.toLower())) {
            problems << Problem{f.name, line, name, {}};
        }
    }

    void checkFile(const SourceFile& f, QList<Problem>& problems) const {
        const QString& text = f.text;
        // Field calls on a receiver: e.field("X"), dm.UF().value("X"), t.setValue("X", v), ...
        static const QRegularExpression fieldCall(
            R"((?<![\w.>])(\*?(?:\w+(?:\([^()]*\))?\s*(?:\.|->)\s*)*\w+(?:\([^()]*\))?)\s*(?:\.|->)\s*(field|findField|value|setValue|cachedValue|locate)\s*\()");
        for (const auto& m : fieldCall.globalMatch(text)) {
            const Target target = resolve(m.captured(1), f.name);
            if (target.kind == Target::None) continue;
            const QStringList args = arguments(text, m.capturedEnd() - 1);
            const QString method = m.captured(2);
            if (method == "cachedValue")
                expect(f, m.capturedStart(), literal(args.value(1)), target, problems);
            else if (method == "locate")
                for (const QString& name : literals(args.value(0)))
                    expect(f, m.capturedStart(), name, target, problems);
            else
                expect(f, m.capturedStart(), literal(args.value(0)), target, problems);
        }
        // Bindings: new forms::FieldEdit(widget, dataset, "X", ...), and the list of a look-up.
        static const QRegularExpression binding(
            R"(new\s+(?:forms::)?(FieldEdit|FieldLookup|FieldChoice|FieldCheck|FieldRadio)\s*\()");
        for (const auto& m : binding.globalMatch(text)) {
            const QStringList args = arguments(text, m.capturedEnd() - 1);
            const int at = m.captured(1) == "FieldRadio" ? 2 : 1;
            expect(f, m.capturedStart(), literal(args.value(at + 1)), resolve(args.value(at), f.name),
                   problems);
            if (m.captured(1) == "FieldLookup")
                expect(f, m.capturedStart(), literal(args.value(4)), resolve(args.value(3), f.name),
                       problems);
        }
        // Grids: the table object each grid variable shows, then the columns given to it.
        QHash<QString, Target> grids;
        static const QRegularExpression grid(
            R"((?:^|[^\w.>])((?:\w+\s*->\s*)?\w+)\s*=\s*new\s+(?:forms::)?(DbGrid|DetailGrid)\s*\()");
        for (const auto& m : grid.globalMatch(text)) {
            const QStringList args = arguments(text, m.capturedEnd() - 1);
            const Target target = resolve(args.value(0), f.name);
            QString variable = m.captured(1);
            variable.remove(QRegularExpression(R"(\s)"));
            grids[variable] = target;
            if (m.captured(2) == "DetailGrid")
                for (const QString& name : gridColumnNames(args.value(2)))
                    expect(f, m.capturedStart(1), name, target, problems);
        }
        for (auto it = grids.cbegin(); it != grids.cend(); ++it) {
            const QRegularExpression columns(
                QString(
                    R"((?<![\w.>])%1\s*(?:\.|->)\s*(setColumns|setReadOnlyColumns|datasetModel\(\)\s*->\s*columnOf)\s*\()")
                    .arg(QRegularExpression::escape(it.key()).replace("\\-\\>", R"(\s*->\s*)")));
            for (const auto& m : columns.globalMatch(text)) {
                const QString argument = arguments(text, m.capturedEnd() - 1).value(0);
                const QStringList names =
                    m.captured(1) == "setColumns" ? gridColumnNames(argument) : literals(argument);
                for (const QString& name : names)
                    expect(f, m.capturedStart(), name, it.value(), problems);
            }
        }
    }

    QList<SourceFile> m_files;
    Views m_views;
    QStringList m_objects;
    QHash<QString, QList<Accessor>> m_accessors;
};

// The module's table objects over a fresh database, and every registered window built over it.
class ColumnNamesTest : public ::testing::Test {
  protected:
    ColumnNamesTest() {
        context = &module.openModule();
        for (const QString& name : data::TDm::tableObjectNames()) {
            QSet<QString>& names = views.byObject[name];
            for (data::Field* f : module.dm->table(name).fields()) {
                names << f->name().toLower();
                views.any << f->name().toLower();
            }
        }
        for (const data::TableDef& table : data::companySchema().tables)
            for (const data::ColumnDef& c : table.columns)
                views.any << c.name.toLower();
    }

    QList<Problem> check(const QList<SourceFile>& files) {
        return Checker(files, views, data::TDm::tableObjectNames()).check();
    }

    test::ModuleFixture module{test::kSqlite, test::Setup::Full};
    shell::AppContext* context = nullptr;
    Views views;
};

QStringList texts(const QList<Problem>& problems) {
    QStringList result;
    for (const Problem& p : problems)
        result << QString("%1@%2").arg(p.name, p.object);
    return result;
}

TEST_F(ColumnNamesTest, TheSourceCheckFindsMisspeltNamesAndOnlyThem) {
    struct Case {
        const char* what;
        const char* source;
        QStringList problems; // name@object (object empty: named nowhere)
    };
    const Case cases[] = {
        {"a field of a table object of the module",
         R"(m_context.dm.UF().field(QStringLiteral("NOM_UFF")).asString();)",
         {"NOM_UFF@UF"}},
        {"a name of another table object", R"(dm.UF().value("NOM_MUNICIPIO");)", {"NOM_MUNICIPIO@UF"}},
        {"names are not case-sensitive",
         R"(dm.UF().value("nom_uf"); dm.Municipio().value("Nom_Municipio");)",
         {}},
        {"a look-up of the module",
         R"(dm.Ent_carvao().value("CodMunProd"); dm.Ent_carvao().value("CodMunProdd");)",
         {"CodMunProdd@Ent_carvao"}},
        {"a rule's table object",
         R"(Vigencia_preco().afterInsert = [this](Dataset& t) { t.setValue("DAT_INICIO_VIGG", d->clock->now()); };)",
         {"DAT_INICIO_VIGG@Vigencia_preco"}},
        {"through a reference and an accessor",
         "data::Dataset& entries() const { return m_dm.Ent_carvao(); }\n"
         "void f() { data::Dataset& e = m_entry.entries(); e.setValue(\"NRO_ENTRADA\", 1);\n"
         "  if (e.field(\"Num_cotaa\").isNull()) return; }",
         {"Num_cotaa@Ent_carvao"}},
        {"a table object the code does not name",
         R"(void f(data::Dataset& kilns) { kilns.value("Carvoaria"); kilns.value("Carvoaira"); })",
         {"Carvoaira@"}},
        {"a name declared by a window's own look-up",
         R"(void f(data::Dataset& t) { t.addLookupField("Saldo", 10, {}); t.value("Saldo"); })",
         {}},
        {"a located key",
         R"(dm.Ent_carvao().locate({"NRO_ENTRADA", "Fatto"}, {1, "EF"});)",
         {"Fatto@Ent_carvao"}},
        {"a value of a row held in memory",
         R"(dm.Cotista().cachedValue(row, "Nom_cotista_redd");)",
         {"Nom_cotista_redd@Cotista"}},
        {"bindings and a look-up list",
         "new forms::FieldEdit(m_nome, dm.UF(), QStringLiteral(\"NOM_UFX\"), dialogs, this);\n"
         "new forms::FieldLookup(box, dm.Parametro(), \"END_EMPRESA_UF\", dm.UF(), \"COD_UFF\", d, this);\n"
         "new forms::FieldRadio(group, {{a, \"C\"}, {b, \"F\"}}, dm.Ent_carvao(), \"FRETE_C_FF\", d, this);",
         {"NOM_UFX@UF", "COD_UFF@UF", "FRETE_C_FF@Ent_carvao"}},
        {"grid columns",
         "m_grid = new forms::DbGrid(dm.Municipio(), dialogs, this);\n"
         "m_grid->setColumns({{QStringLiteral(\"COD_UF\"), QStringLiteral(\"UF\")}, {\"NOM_MUNICIPO\", "
         "\"Nome\"}});\n"
         "m_grid->setReadOnlyColumns({QStringLiteral(\"COD_UFF\")});\n"
         "m_grid->showCurrent(m_grid->datasetModel()->columnOf(QStringLiteral(\"NOM_MUNCIPIO\")));\n"
         "auto* d = new forms::DetailGrid(dm.IRenda_faixa(), dialogs, {{\"Per_faixa\", \"%\"}, "
         "{\"Vlr_maxfaixa\", \"A\"}}, this);",
         {"NOM_MUNICIPO@Municipio", "COD_UFF@Municipio", "NOM_MUNCIPIO@Municipio",
          "Vlr_maxfaixa@IRenda_faixa"}},
        {"not table objects: queries, report rows, settings, comments",
         "QSqlQuery q(db); q.value(\"anything\"); c.row().value(\"Dat_nfe\"); ini.setValue(\"Empresa\", k, "
         "v);\n"
         "// dm.UF().field(\"NOPE\")\n/* dm.UF().value(\"NOPE\") */ report.params.value(\"companyName\");",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts(check({{"case.cpp", QString::fromUtf8(c.source)}})), c.problems);
    }
}

TEST_F(ColumnNamesTest, EveryNameInTheSourcesIsAFieldOfItsTableObject) {
    QList<SourceFile> files;
    QDirIterator it(QStringLiteral(BRASALIS_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        files << SourceFile{file.fileName(), QString::fromUtf8(file.readAll())};
    }
    ASSERT_GT(files.size(), 50);
    for (const Problem& p : check(files))
        ADD_FAILURE() << p.text().toStdString();
}

// The columns of the grids under window that are no field of the grid's table object.
QStringList unknownGridColumns(const QWidget& window) {
    QStringList unknown;
    for (const forms::DbGrid* grid : window.findChildren<forms::DbGrid*>())
        for (const QString& column : grid->datasetModel()->columns())
            if (!grid->dataset().findField(column))
                unknown << QString("%1.%2").arg(grid->objectName(), column);
    return unknown;
}

TEST_F(ColumnNamesTest, TheWindowCheckFindsAGridColumnOfNoField) {
    QWidget window;
    auto* grid = new forms::DbGrid(module.dm->Municipio(), module.dialogs, &window);
    grid->setObjectName("GridMunicipios");
    grid->setColumns({{"COD_UF"}, {"NOM_MUNICIPO"}});
    EXPECT_EQ(unknownGridColumns(window), QStringList{"GridMunicipios.NOM_MUNICIPO"});
}

TEST_F(ColumnNamesTest, EveryRegisteredWindowBindsAndShowsOnlyFieldsOfItsTableObjects) {
    reference::registerWindows();
    receiving::registerWindows();
    reports::registerReports();
    const QStringList names = shell::WindowRegistry::classNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& className : names) {
        SCOPED_TRACE(className.toStdString());
        std::unique_ptr<QWidget> window;
        try {
            window.reset(shell::WindowRegistry::factory(className)(*context, nullptr));
        } catch (const data::DataError& e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        ASSERT_TRUE(window);
        EXPECT_EQ(unknownGridColumns(*window), QStringList());
    }
}

} // namespace
