// Reading report templates, without a screen (also under the sanitizers):
// faults name their line, placeholders compile into their parts.
#include "hostilexml.h"
#include "qtprint.h"
#include <gtest/gtest.h>

#include "reporttemplate.h"

using namespace flotar::report;

// Each broken template must be refused, and the error must name the line the fault stands on. The
// checks after the loop show what the reader still accepts: whitespace and comments between
// elements, and the page, orientation and margin attributes of <report>.
TEST(ReportTemplateFaults, TheFaultNamesItsLine)
{
    // Each case is the source, the line the error must name and a piece of its message. An empty
    // piece checks only the line, because every string contains the empty one.
    const struct { const char *source; int line; const char *says; } cases[] = {
        {"<report>\n<title height=\"5\">\n<txt/>\n</title></report>", 3, "<txt> is no element"},
        {"<report>\n<data height=\"5\"/>\n</report>", 2, "needs dataset"},
        {"<report>\n<title height=\"x\"/>\n</report>", 2, "height=\"x\""},
        {"<report>\n<title height=\"5\">\n<text>{st.}</text></title></report>", 3, "no field"},
        {"<report>\n<title height=\"5\">\n<text>{sum(st)}</text></title></report>", 3, "ds.FIELD"},
        {"<report>\n<title height=\"5\">\n<text>{ab</text></title></report>", 3, "without"},
        {"<report>\n\n<title height=\"5\"><text colour=\"#fff\"/></title></report>", 3, "no attribute \"colour\""},
        {"<report version=\"2\"/>", 1, "version"},
        {"<report>\n<data dataset=\"a\" height=\"5\"><groupFooter height=\"5\"/></data></report>", 2, "without <groupHeader>"},
        {"<report>\n<title height=\"5\">\n</report>", 3, ""},
        {"<porocilo/>", 1, "must be a <report>"},
        {"<report page=\"B7\"/>", 1, "page=\"B7\""},
        // Text that no element prints would be kept in the file and never shown.
        {"<report>\n<pageFooter height=\"5\"/>UNSAVED\n</report>", 2, "\"UNSAVED\" stands outside a <text>"},
        {"<report>\n<title height=\"5\">\n\n  <text>a</text> b\n</title></report>", 4, "\"b\""},
        {"<report>\n<title height=\"5\">\n<line w=\"5\">x</line></title></report>", 3, "\"x\""},
        {"<report>\n<data dataset=\"a\" height=\"5\">\n\n <![CDATA[skrito]]></data></report>", 4, "\"skrito\""},
    };
    for (const auto &c : cases) {
        ReportTemplate t;
        TemplateError e;
        EXPECT_FALSE(ReportTemplate::parse(QString::fromUtf8(c.source), &t, &e)) << c.source;
        EXPECT_EQ(e.line, c.line) << c.source << " -> " << e.message.toStdString();
        EXPECT_TRUE(e.message.contains(QString::fromUtf8(c.says))) << c.source << " -> " << e.message.toStdString();
        // A refused parse must leave nothing half-read in the template.
        EXPECT_TRUE(t.isEmpty());
    }
    // An element that holds another names both, also when the reader's
    // buffer has moved on by then.
    ReportTemplate h;
    TemplateError he;
    // The source stops inside the innermost element, several levels down, so the fault is met deep
    // in the nesting. The message must still be exactly these words and name both elements.
    EXPECT_FALSE(ReportTemplate::parse(
        QStringLiteral("<report><data dataset=\"l\"><groupHeader by=\"1\"><data dataset=\"s\"><groupHeader by=\".\">"
                       "<bars dataset=\"p\" field=\"S\"><t>"),
        &h, &he));
    EXPECT_EQ(he.message, QStringLiteral("<bars> cannot hold <t>"));

    // Blanks, line breaks and comments between elements are no text.
    ReportTemplate blank;
    // A CRLF, a tab, a comment and a trailing newline between elements must pass here, unlike the
    // stray text in the cases above. A null error pointer is allowed.
    EXPECT_TRUE(ReportTemplate::parse(QStringLiteral("<report>\r\n\t<!-- noga -->\r\n<pageFooter height=\"5\">\n "
                                                     "<text>{page}</text>\n</pageFooter>\n</report>\n"),
                                      &blank, nullptr));
    EXPECT_TRUE(blank.pageFooter);

    ReportTemplate t;
    // With page="160x80" the size stays 160 by 80. Of the margin "1 2 3 4", marginTop is expected
    // to be the second number, 2.
    ASSERT_TRUE(ReportTemplate::parse(QStringLiteral("<report page=\"160x80\" orientation=\"landscape\" margin=\"1 2 3 4\"/>"),
                                      &t, nullptr));
    EXPECT_EQ(t.page, QSizeF(160, 80));
    EXPECT_EQ(t.marginTop, 2);
}

TEST(ReportTemplateFaults, DeclaredEntitiesAreRefusedBeforeTheyExpand)
{
    // The peak is read before the loop, so the growth over all the hostile documents can be
    // bounded below.
    const long peak = hostilexml::peakRssMb();
    // hostilexml::documents wraps the given report body in documents that declare entities. Each
    // one must fail with "declares entities" on a line from 2 to 4, and must leave the template
    // empty.
    for (const auto &d : hostilexml::documents("report", "<report><title height=\"5\"><text>@</text></title></report>")) {
        ReportTemplate t;
        TemplateError e;
        EXPECT_FALSE(ReportTemplate::parse(QString::fromUtf8(d.xml), &t, &e)) << d.what;
        EXPECT_TRUE(e.message.contains("declares entities")) << d.what << " -> " << e.message.toStdString();
        EXPECT_TRUE(e.line >= 2 && e.line <= 4) << d.what << " -> " << e.line;
        EXPECT_TRUE(t.isEmpty());
    }
    // Expanded, the first one alone took over a gigabyte.
    EXPECT_LT(hostilexml::peakRssMb() - peak, 200);

    // A DTD that declares nothing does no harm.
    ReportTemplate t;
    EXPECT_TRUE(ReportTemplate::parse(QStringLiteral("<!DOCTYPE report>\n<report page=\"A5\"/>"), &t, nullptr));
}

TEST(ReportTemplateText, PlaceholdersCompileIntoTheirParts)
{
    TemplateText t;
    QString err;
    // The text holds a literal, an aggregate with blanks inside its parentheses and a format after
    // '|', a doubled brace, and the page, Pages and variable placeholders.
    ASSERT_TRUE(TemplateText::compile(QStringLiteral("pot {sum( dlogpst.RAZDALJA )|,##0} m, {{x} {page}/{Pages} {od}"),
                                      &t, &err))
        << err.toStdString();
    // The eight parts are "pot ", sum, " m, {x} ", page, "/", Pages, " " and od. The "{{" becomes
    // one literal brace, and the blanks around dlogpst.RAZDALJA are dropped.
    ASSERT_EQ(t.parts.size(), 8u);
    EXPECT_EQ(t.parts[0].text, QStringLiteral("pot "));
    EXPECT_EQ(t.parts[1].kind, TextPart::Aggregate);
    EXPECT_EQ(t.parts[1].function, QStringLiteral("sum"));
    EXPECT_EQ(t.parts[1].dataset, QStringLiteral("dlogpst"));
    EXPECT_EQ(t.parts[1].text, QStringLiteral("RAZDALJA"));
    EXPECT_EQ(t.parts[1].format, QStringLiteral(",##0"));
    EXPECT_EQ(t.parts[2].text, QStringLiteral(" m, {x} "));
    EXPECT_EQ(t.parts[3].kind, TextPart::Page);
    EXPECT_EQ(t.parts[5].kind, TextPart::Pages);
    EXPECT_EQ(t.parts[7].kind, TextPart::Variable);
    EXPECT_TRUE(t.usesPages());
    // single() is null here because the text has more than one part.
    EXPECT_EQ(t.single(), nullptr);
    // A text that is a single placeholder gives that part through single(), here a Field with a
    // date format.
    ASSERT_TRUE(TemplateText::compile(QStringLiteral("{ds.F|dd.mm.yyyy}"), &t, &err));
    ASSERT_NE(t.single(), nullptr);
    EXPECT_EQ(t.single()->kind, TextPart::Field);
    // Each of these must fail with a message: empty braces, a blank inside a name, a dataset
    // without its field, median as the function, an aggregate argument without a dot, and an
    // unclosed brace.
    for (const char *bad : {"{}", "{a b}", "{x.}", "{median(a.b)}", "{sum(ab)}", "{open"}) {
        EXPECT_FALSE(TemplateText::compile(QString::fromLatin1(bad), &t, &err)) << bad;
        EXPECT_FALSE(err.isEmpty());
    }
}
