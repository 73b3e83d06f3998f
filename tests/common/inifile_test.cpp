/*
 * Checks IniFile reading, lookup, in-place editing and saving, and also finding a file whatever
 * its case, choosing the install folder from the environment, and cp1252 conversion. The fixture
 * writes raw bytes into a temporary folder and reads them back, so results are compared byte for
 * byte, including encoding, line endings and untouched comment lines. An IniFile is loaded from a
 * path, read with value, changed with setValue, then written by save to the same path or by saveAs
 * to a new one.
 */
#include "common/inifile.h"
#include "common/textencoding.h"
#include "support/printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis::common;

namespace {

// The QTemporaryDir lives and dies with each fixture, so every test starts with fresh files.
class IniFileTest : public ::testing::Test {
  protected:
    // Writes the bytes unchanged and returns the path; a failed open is only a non-fatal failure,
    // and the path is still returned.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("Carvao.INI")) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Gives an empty array when the file cannot be opened, so a missing file never matches
    // non-empty expected bytes.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

// cp1252, CR LF, comments, blank lines and a section the system does not know.
const QByteArray Sample = "; Configura\xE7\xE3o do Carv\xE3o\r\n"
                          "[Empresa]\r\n"
                          "1=Sider\xFArgica S\xE3o Jo\xE3o\r\n"
                          "2 = Carvoaria Norte \r\n"
                          "\r\n"
                          "[DsnEmpresa]\r\n"
                          "1=carvao_sjoao\r\n"
                          "; legado\r\n"
                          "Senha=\"  com espa\xE7os \"\r\n"
                          "\r\n"
                          "[Outro Programa]\r\n"
                          "Chave=valor\r\n";

// Section and key match in any case, and blanks around keys and values are trimmed. A quoted value
// keeps its inner spaces without the quotes. A comment line is never a key, and a missing key or
// section gives the default.
TEST_F(IniFileTest, ReadsIgnoringCaseAndBlanks) {
    IniFile ini;
    ASSERT_TRUE(ini.load(write(Sample)));
    EXPECT_EQ(ini.encoding(), TextEncoding::Cp1252);
    const struct {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"Empresa", "1", QString::fromUtf8("Siderúrgica São João")},
        {"EMPRESA", "2", QStringLiteral("Carvoaria Norte")},
        {"dsnempresa", "1", QStringLiteral("carvao_sjoao")},
        {"DsnEmpresa", "SENHA", QString::fromUtf8("  com espaços ")},
        {"Empresa", "3", QStringLiteral("padrão")},
        {"Nenhuma", "1", QStringLiteral("padrão")},
        {"DsnEmpresa", "; legado", QStringLiteral("padrão")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("padrão")),
                  c.value)
            << c.section << " " << c.key;
    // Sections and keys come back in the file's own spelling and order.
    EXPECT_EQ(ini.sections(), (QStringList{"Empresa", "DsnEmpresa", "Outro Programa"}));
    EXPECT_EQ(ini.keys(QStringLiteral("empresa")), (QStringList{"1", "2"}));
    EXPECT_EQ(ini.keys(QStringLiteral("DsnEmpresa")), (QStringList{"1", "Senha"}));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("OUTRO PROGRAMA")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("Outro")));
}

// An existing key keeps its "2 = " spacing and only its value changes. A new key goes after the
// last line of its section, before the blank line. A new section is added at the end, after a
// blank line.
TEST_F(IniFileTest, WritingChangesOnlyTheWrittenLines) {
    const QString path = write(Sample);
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    ini.setValue(QStringLiteral("empresa"), QStringLiteral("2"),
                 QString::fromUtf8("Carvoaria Sul Ltda – Filial"));
    ini.setValue(QStringLiteral("DSNEMPRESA"), QStringLiteral("2"), QStringLiteral("carvao_sul"));
    ini.setValue(QStringLiteral("Sider"), QStringLiteral("Serie"), QStringLiteral("1"));
    ASSERT_TRUE(ini.save());

    const QByteArray expected = "; Configura\xE7\xE3o do Carv\xE3o\r\n"
                                "[Empresa]\r\n"
                                "1=Sider\xFArgica S\xE3o Jo\xE3o\r\n"
                                "2 = Carvoaria Sul Ltda \x96 Filial\r\n"
                                "\r\n"
                                "[DsnEmpresa]\r\n"
                                "1=carvao_sjoao\r\n"
                                "; legado\r\n"
                                "Senha=\"  com espa\xE7os \"\r\n"
                                "2=carvao_sul\r\n"
                                "\r\n"
                                "[Outro Programa]\r\n"
                                "Chave=valor\r\n"
                                "\r\n"
                                "[Sider]\r\n"
                                "Serie=1\r\n";
    EXPECT_EQ(read(path), expected);

    IniFile again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.value(QStringLiteral("Empresa"), QStringLiteral("2")),
              QString::fromUtf8("Carvoaria Sul Ltda – Filial"));
}

// A BOM, or valid UTF-8 with non-ASCII bytes, is read as UTF-8; plain ASCII as Cp1252. The new
// value is written in that encoding, with the file's own line breaks.
TEST_F(IniFileTest, KeepsEncodingAndLineEndingsAsRead) {
    const struct {
        QByteArray original;
        QByteArray saved;
        TextEncoding encoding;
    } cases[] = {
        // UTF-8 stays UTF-8, LF stays LF, a missing final line break stays missing.
        {"[Empresa]\n1=S\xC3\xA3o Jo\xC3\xA3o\n2=x", "[Empresa]\n1=S\xC3\xA3o Jo\xC3\xA3o\n2=Jos\xC3\xA9",
         TextEncoding::Utf8},
        {"\xEF\xBB\xBF[Empresa]\r\n2=x\r\n", "\xEF\xBB\xBF[Empresa]\r\n2=Jos\xC3\xA9\r\n",
         TextEncoding::Utf8},
        // Plain ASCII is taken as the Windows encoding.
        {"[Empresa]\r\n2=x\r\n", "[Empresa]\r\n2=Jos\xE9\r\n", TextEncoding::Cp1252},
    };
    for (const auto& c : cases) {
        const QString path = write(c.original);
        IniFile ini;
        ASSERT_TRUE(ini.load(path));
        EXPECT_EQ(ini.encoding(), c.encoding);
        ini.setValue(QStringLiteral("Empresa"), QStringLiteral("2"), QString::fromUtf8("José"));
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(read(path), c.saved) << c.original.toStdString();
    }
}

// load returns false for a missing file, yet the object still gives defaults and takes values.
// save then creates the file with CR LF in the Windows encoding.
TEST_F(IniFileTest, MissingFileIsCreatedOnSave) {
    IniFile ini;
    const QString path = dir.filePath(QStringLiteral("novo.ini"));
    EXPECT_FALSE(ini.load(path));
    EXPECT_EQ(ini.value(QStringLiteral("Empresa"), QStringLiteral("1"), QStringLiteral("x")),
              QStringLiteral("x"));
    ini.setValue(QStringLiteral("Empresa"), QStringLiteral("1"), QString::fromUtf8("Usina São José"));
    ini.setValue(QStringLiteral("Empresa"), QStringLiteral("2"), QStringLiteral("Outra"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read(path), QByteArray("[Empresa]\r\n1=Usina S\xE3o Jos\xE9\r\n2=Outra\r\n"));

    const QString copy = dir.filePath(QStringLiteral("copia.ini"));
    // saveAs writes the copy and also makes it the object's path.
    ASSERT_TRUE(ini.saveAs(copy));
    EXPECT_EQ(ini.path(), copy);
    EXPECT_EQ(read(copy), read(path));
}

// An existing file is found under any case of its name; when none matches, the name as given is
// joined to the folder.
TEST_F(IniFileTest, FindsFilesRegardlessOfCase) {
    write("", QStringLiteral("Carvao.INI"));
    EXPECT_EQ(findFileCaseInsensitive(dir.path(), QStringLiteral("carvao.ini")), dir.filePath("Carvao.INI"));
    EXPECT_EQ(findFileCaseInsensitive(dir.path(), QStringLiteral("Carvao.INI")), dir.filePath("Carvao.INI"));
    EXPECT_EQ(findFileCaseInsensitive(dir.path(), QStringLiteral("NotasRec.txt")),
              dir.filePath("NotasRec.txt"));
}

// The variable, when set, wins over the program's folder. The test restores it afterwards when it
// held a value before.
TEST(InstallDir, HomeVariableWinsOverTheExecutablesFolder) {
    const QByteArray saved = qgetenv("BRASALIS_HOME");
    qputenv("BRASALIS_HOME", "/srv/carvao");
    EXPECT_EQ(installDir(), QStringLiteral("/srv/carvao"));
    qunsetenv("BRASALIS_HOME");
    EXPECT_EQ(installDir(), QCoreApplication::applicationDirPath());
    if (!saved.isEmpty()) qputenv("BRASALIS_HOME", saved);
}

TEST(TextEncoding, Cp1252RoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Decoding all 256 bytes and encoding them back gives the same bytes.
    EXPECT_EQ(encodeText(decodeText(all, TextEncoding::Cp1252), TextEncoding::Cp1252), all);
    EXPECT_EQ(decodeText("\x80\x96\xE7", TextEncoding::Cp1252), QString::fromUtf8("€–ç"));
    // A character the target encoding lacks becomes "?", so Latin1 also loses the euro sign.
    EXPECT_EQ(encodeText(QString::fromUtf8("€ç中"), TextEncoding::Cp1252), QByteArray("\x80\xE7?"));
    EXPECT_EQ(encodeText(QString::fromUtf8("€ç"), TextEncoding::Latin1), QByteArray("?\xE7"));
    EXPECT_TRUE(isValidUtf8("S\xC3\xA3o"));
    EXPECT_FALSE(isValidUtf8("S\xE3o"));
}

} // namespace
