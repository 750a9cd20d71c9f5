// Node matching of a wireable parent with many nodes: the child view's
// internal nodes matched to the block's external ones by port id, as every
// registration of the block does, for a growing number of nodes per side.
// The time per node should stay flat as the count grows.
//   nodebench [rounds]
#include "document/objparnt.h"
#include "document/objxnode.h"
#include "document/object.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void SetPort(QVObject* node, long port)
{
    ChangeIdInfo change = {RegKindPort, 1, node->GetId(RegKindPort), port};
    node->ChangeId(&change);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    InitObjectModules();
    std::printf("%8s %14s %14s\n", "nodes", "match (ms)", "per node (us)");
    for (long perSide : {250L, 500L, 1000L, MaxBlockNodes + 0L}) {
        std::unique_ptr<QVHierarchialParentObject> block(
            dynamic_cast<QVHierarchialParentObject*>(CreateShortHand(51)));
        for (int list = 0; list < NodeLists; ++list) block->SetCount(list, perSide);
        block->QVParentWithNodesObject::RectifyNodes();
        long port = 1;
        for (int list = 0; list < NodeLists; ++list)
            for (QVObject* n : block->Nodes(list)) SetPort(n, port++);
        block->RectifyNodes(); // the child view's nodes made and tied
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            // Every port renumbered, then matched again: the costly case.
            for (int list = 0; list < NodeLists; ++list)
                for (QVObject* n : block->Nodes(list)) SetPort(n, port++);
            double t0 = Now();
            block->RectifyNodes();
            times.push_back(Now() - t0);
        }
        std::sort(times.begin(), times.end());
        double ms = times[times.size() / 2] * 1000.0;
        long nodes = perSide * NodeLists;
        std::printf("%8ld %14.2f %14.3f\n", nodes, ms, ms * 1000.0 / static_cast<double>(nodes));
    }
    ExitObjectModules();
    return 0;
}
