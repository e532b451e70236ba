// Writes seed fill.xml texts, one of each kind and a fountain with NaN numbers, into the folder
// given as the only argument.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Each row is a file name without its extension, then the text. Neighbouring literals join into
// one string, so the comma after the name is what keeps the two apart, and only a written \n
// breaks a line in the output. The last row spells NaN in two ways, in a position, an opacity and
// a midpoint, to reach the checks on stop order and the 0..1 range in the fuzz target.
const char* const kSeeds[][2] = {
    {"bitmap",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<fill xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\" type=\"bitmap-tiles\" version=\"1.0\">"
     "<tilingInfo units=\"pixels\"><size width=\"10.5\" height=\"20\"/><offset x=\"1\" y=\"-2\"/>"
     "<angle>15</angle><skew>0.25</skew><rowColumnOffset type=\"columns\" amount=\"0.5\"/>"
     "<mirror horizontal=\"true\" vertical=\"false\"/></tilingInfo>"
     "<tile media-type=\"image/png\">tiles/t.png</tile>"
     "<filterInfo><filter name=\"blur\">2</filter><filter "
     "name=\"sharpen\"/></filterInfo></fill>\n"},
    {"vector",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<fill xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\" type=\"vector-tiles\" version=\"1\">"
     "<tilingInfo><size width=\"1\" height=\"1\"/><offset x=\"0\" y=\"0\"/><angle>0</angle>"
     "<skew>0</skew><rowColumnOffset type=\"rows\" amount=\"0\"/>"
     "<mirror horizontal=\"false\" vertical=\"TRUE\"/></tilingInfo><tile media-type=\"\"/>"
     "<vectorTileInfo><crop left=\"-1\" right=\"30\" top=\"2\" bottom=\"40\"/></vectorTileInfo>"
     "</fill>\n"},
    {"fountain",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<fill xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\" type=\"fountain\" version=\"1.00\">"
     "<fountain type=\"linear\"><offset x=\"0.25\" y=\"0\"/><scale x=\"2\" y=\"3\"/>"
     "<angle>30</angle><skew>12</skew><anisotropic>true</anisotropic><spread>reflect</spread>"
     "<blend>hsv</blend><steps>16</steps><acceleration>0.5</acceleration><ROP>3</ROP>"
     "<reverse_colors>true</reverse_colors><colors>"
     "<color position=\"0\">cmyk(0,0,0,100);rgb(255,0,0)</color>"
     "<color position=\"1\" opacity=\"0.5\" blend=\"hsv\" midpoint=\"0.25\">rgb(0,0,255)</color>"
     "</colors></fountain></fill>\n"},
    {"fountain-nan",
     "<fill xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\" type=\"fountain\" version=\"1\">"
     "<fountain><colors><color position=\"NaN\">rgb(1)</color>"
     "<color position=\"1\" opacity=\"nan\" midpoint=\"NaN\">rgb(2)</color>"
     "</colors></fountain></fill>\n"},
};

}  // namespace

// Returns 2 for a wrong argument count, 1 when a file fails and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& [name, text] : kSeeds) {
        // Binary mode keeps each \n a single byte on Windows too, so the seeds are the same on
        // every platform.
        std::ofstream out(std::string(argv[1]) + "/" + name + ".xml", std::ios::binary);
        // Writes up to the terminating NUL, so a seed with a NUL inside it would be cut short
        // here.
        out << text;
        // A file that did not open makes the insertion fail as well, so this one test covers both.
        // Files from earlier rows stay.
        if (!out) return 1;
    }
    return 0;
}
