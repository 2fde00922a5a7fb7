// A report kept with an archive entry, as Print reads it back (a database
// anyone with access can edit): it is refused with a reason, or read whole
// (the same report when written and read again), no more tests than its
// system has, and then printed within the page whatever it holds.

#include "fuzzcommon.h"

#include "engine/config/systemconfig.h"
#include "engine/report/reportjson.h"
#include "engine/report/reportlayout.h"

namespace {

report::TextSize measure(const report::FontSpec &font, const QString &text)
{
    return {int(text.size()) * font.pointSize * 2, font.pointSize * 4};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<report::Input> input = report::fromJson(bytes, &error);
    if (!input) {
        FUZZ_CHECK(error.startsWith(QLatin1String("The kept report cannot be read: ")));
        return 0;
    }
    FUZZ_CHECK(input->numTests >= 0 && input->numTests <= SystemConfig::MaxTests);
    FUZZ_CHECK(input->tests.size() <= size_t(input->numTests));
    const QByteArray written = report::toJson(*input);
    const std::optional<report::Input> again = report::fromJson(written);
    FUZZ_CHECK(again && report::toJson(*again) == written);

    const int width = 4961;
    const int height = 7016;
    const std::vector<report::Op> ops = report::layoutReport(*input, width, height, 2, measure);
    int pages = 1;
    for (const report::Op &op : ops) {
        if (op.kind == report::Op::NewPage)
            ++pages;
        if (op.kind == report::Op::Text || op.kind == report::Op::Line || op.kind == report::Op::RoundRect)
            FUZZ_CHECK(op.y1 >= 0 && op.y1 <= height);
        // Side to side too: a text too long for its line is cut, not run off the paper.
        if (op.kind == report::Op::Text)
            FUZZ_CHECK(op.x1 >= 0 && op.x1 + measure(op.font, op.text).width <= width);
    }
    FUZZ_CHECK(pages == 2);
    return 0;
}
