// The details texts of 10^5 points of interest split at carriage returns and classified into
// their postal code, contact fields and street, against QString::split of the same texts with the
// same rules over QString pieces (Qt).
#include "support/BenchMain.h"

#include <Engine/MapRes/LandmarkDetails.h>

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Built on the first call and then shared, so both benchmarks parse the same texts. The fixed seed
// repeats them from run to run with the same standard library.
const std::vector<std::u16string>& Texts()
{
    static std::vector<std::u16string> texts;
    if (!texts.empty())
        return texts;
    const std::u16string tokens[] = {u"Tel:+43 512 5360",  u"Email:info@example.org", u"Web:www.example.org",
                                     u"(6020)",            u"<12>Maria-Theresien-Strasse, Altstadt",
                                     u"Fax:+43 512 5361",  u"Ext:3:@cafe;4:cafe.central;5:x",
                                     u"Near:Hofgarten",    u"Museumstrasse<5a>"};
    std::mt19937 gen(73);
    // Both bounds are inclusive: 0 to 8 covers the nine tokens and must change with the array. A
    // text has one to six tokens, and the same token may come up twice.
    std::uniform_int_distribution<int> pick(0, 8), count(1, 6);
    texts.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        std::u16string text;
        // The carriage return goes only between tokens: n = 3 gives A\rB\rC with none at the end.
        for (int n = count(gen); n > 0; --n) {
            text += tokens[pick(gen)];
            text += n > 1 ? u"\r" : u"";
        }
        texts.push_back(text);
    }
    return texts;
}

void Ours(benchmark::State& state)
{
    const std::vector<std::u16string>& texts = Texts();
    mapres::TDetailsLabels labels;
    labels.phone = u"Phone";
    labels.email = u"Email";
    labels.url = u"URL";
    // The engine's format marks the place with %s, while the Qt side's QString::arg fills %1.
    labels.nearFormat = u"Near %s";
    uint64_t found = 0;
    for (auto _ : state) {
        for (const std::u16string& text : texts) {
            mapres::TLandmarkDetails out;
            mapres::ParseLandmarkDetails(text.data(), uint32(text.size()), labels, out);
            // Contacts plus one for a street, the same sum QtSplit forms, so the two totals can be
            // compared.
            found += out.contacts.size() + out.hasStreetName;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

// The same rules on QString pieces.
void QtSplit(benchmark::State& state)
{
    // The conversion to QString is done before the timed loop, so only splitting and classifying
    // are measured.
    std::vector<QString> texts;
    for (const std::u16string& text : Texts())
        texts.push_back(QString::fromUtf16(text.data(), int(text.size())));
    const QString near = QStringLiteral("Near %1");
    uint64_t found = 0;
    for (auto _ : state) {
        for (const QString& text : texts) {
            QString postal, number, street;
            QStringList contacts;
            for (const QString& token : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
                // The prefix tests come before the street branch, which takes whatever is left.
                // The empty Fax branch matters: without it a fax number would be taken for a
                // street. "(6020)" gives "6020".
                if (token.startsWith(QLatin1Char('(')) && token.endsWith(QLatin1Char(')'))) {
                    postal = token.mid(1, token.size() - 2);
                } else if (token.startsWith(QLatin1String("Fax:"))) {
                } else if (token.startsWith(QLatin1String("Tel:")) || token.startsWith(QLatin1String("Web:"))) {
                    contacts << token.mid(4);
                } else if (token.startsWith(QLatin1String("Email:"))) {
                    contacts << token.mid(6);
                } else if (token.startsWith(QLatin1String("Ext:"))) {
                    // "3:@cafe;4:cafe.central;5:x" adds "@cafe" and "cafe.central"; entry 5 is
                    // dropped.
                    for (const QString& entry : token.mid(4).split(QLatin1Char(';'))) {
                        const int colon = entry.indexOf(QLatin1Char(':'));
                        // With no colon the index is -1 and left(-1) returns the whole entry; the
                        // colon > 0 test below rejects it.
                        const QString n = entry.left(colon);
                        if (colon > 0 && (n == QLatin1String("3") || n == QLatin1String("4")))
                            contacts << entry.mid(colon + 1);
                    }
                } else if (token.startsWith(QLatin1String("Near:"))) {
                    street = near.arg(token.mid(5));
                } else {
                    QString rest = token;
                    // A number in front is looked for first, and one at the end only if there was
                    // none. "<12>Maria-Theresien-Strasse, Altstadt" has close = 3 and gives "12";
                    // "Museumstrasse<5a>" has open = 13 and size 17, so mid(14, 2) gives "5a".
                    const int close = token.startsWith(QLatin1Char('<')) ? token.indexOf(QLatin1Char('>')) : -1;
                    const int open = close < 0 && token.endsWith(QLatin1Char('>')) ? token.lastIndexOf(QLatin1Char('<')) : -1;
                    if (close > 0) {
                        number = token.mid(1, close - 1);
                        rest = token.mid(close + 1);
                    } else if (open >= 0) {
                        number = token.mid(open + 1, token.size() - open - 2);
                        rest = token.left(open);
                    }
                    // A token with only a number leaves an earlier street as it was. ", " is
                    // replaced before ",", since the other order would leave two spaces in
                    // "Maria-Theresien-Strasse Altstadt".
                    if (!rest.isEmpty())
                        street = rest.replace(QLatin1String(", "), QLatin1String(" "))
                                     .replace(QLatin1Char(','), QLatin1Char(' '))
                                     .trimmed();
                }
            }
            // Only contacts and the presence of a street are counted; the postal code and house
            // number are cut out but don't enter the sum.
            found += uint64_t(contacts.size()) + !street.isEmpty();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("LandmarkDetails/qt/1e5", QtSplit)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LandmarkDetails/engine/1e5", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "qt", "engine", RegisterAll, true); }
