// Layout time of the schema diagram for generated schemas of 200 and 1,000 tables (about 1.5
// foreign keys each): the refined layout the diagram uses for small schemas (elkjs) and the
// bounded one it uses beyond them, each beside dagre with the same options (ranks top to
// bottom, 60 between boxes, 100 between ranks, 40 around), same run.
import dagre from "@dagrejs/dagre";
import ELK from "elkjs/lib/elk.bundled.js";
import { expect, test } from "vitest";
import { buildDiagram } from "../../ui/src/schema-visualizer/diagramModel";
import { layoutWithElk } from "../../ui/src/schema-visualizer/elkLayout";
import { layeredLayout } from "../../ui/src/schema-visualizer/layeredLayout";
import type { LayoutInput } from "../../ui/src/schema-visualizer/layoutInput";
import { unpackLayout } from "../../ui/src/schema-visualizer/layoutMessage";
import { generatedSchema } from "../../ui/src/test/schemaGraphs";

const ROUNDS = 3;

function dagreLayout(input: LayoutInput): void {
  const graph = new dagre.graphlib.Graph();
  graph.setGraph({ rankdir: "TB", nodesep: 60, ranksep: 100, marginx: 40, marginy: 40 });
  graph.setDefaultEdgeLabel(() => ({}));
  for (const node of input.nodes) graph.setNode(node.id, { width: node.width, height: node.height });
  for (const edge of input.edges) graph.setEdge(edge.source, edge.target);
  dagre.layout(graph);
}

async function median(run: () => Promise<void> | void): Promise<number> {
  const samples: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const start = performance.now();
    await run();
    samples.push(performance.now() - start);
  }
  return samples.sort((a, b) => a - b)[Math.floor(ROUNDS / 2)]!;
}

test("schema diagram layout, elkjs beside dagre", async () => {
  const elk = new ELK();
  const lines = [`schema diagram layout, median of ${ROUNDS}:`];
  for (const tables of [200, 1000]) {
    // As the worker has it.
    const layout = unpackLayout(buildDiagram(generatedSchema(tables)).layout);
    const elkMs = await median(() => layoutWithElk(elk, layout).then(() => undefined));
    const dagreMs = await median(() => dagreLayout(layout));
    const boundedMs = await median(() => void layeredLayout(layout));
    lines.push(
      `  ${tables} tables, ${layout.edges.length} layout edges: elkjs ${(elkMs / 1000).toFixed(2)} s, ` +
        `bounded ${(boundedMs / 1000).toFixed(3)} s, reference dagre ${(dagreMs / 1000).toFixed(2)} s, ` +
        `ratios ${(elkMs / dagreMs).toFixed(2)}× and ${(boundedMs / dagreMs).toFixed(3)}×`,
    );
  }
  console.log(lines.join("\n"));
  expect(lines).toHaveLength(3);
});
