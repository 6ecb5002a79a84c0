#pragma once
// The unit cube (-0.5..0.5 on each axis) as OBJ text, four positions a face so that each face has
// its own normal and its texture coordinates (0, 0), (1, 0), (1, 1), (0, 1) at its corners.
#include <sstream>
#include <string>

namespace qortest {

inline std::string CubeObj()
{
    std::ostringstream v, vt, vn, f;
    vt << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (int k = 0; k < 6; ++k) {
        // Faces +x, -x, +y, -y, +z, -z; the corners run counter-clockwise seen from outside.
        const int a = k / 2, b = (a + 1) % 3, c = (a + 2) % 3;
        const double s = k % 2 ? -1 : 1;
        for (const auto& corner : corners) {
            double p[3];
            p[a] = 0.5 * s;
            p[b] = corner[0] * s;
            p[c] = corner[1];
            v << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
        }
        double n[3] = {0, 0, 0};
        n[a] = s;
        vn << "vn " << n[0] << " " << n[1] << " " << n[2] << "\n";
        const int v0 = 4 * k + 1;
        const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& tri : triangles) {
            f << "f";
            for (int i : tri)
                f << " " << v0 + i << "/" << i + 1 << "/" << k + 1;
            f << "\n";
        }
    }
    return v.str() + vt.str() + vn.str() + f.str();
}

} // namespace qortest
