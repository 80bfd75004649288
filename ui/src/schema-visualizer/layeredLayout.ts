import type { LayoutInput, Positions } from "./layoutInput";

// Layered, top to bottom, as the diagram's other layout: 60 between boxes of a rank, 100 between
// ranks, 40 around.
const NODE_GAP = 60;
const RANK_GAP = 100;
const MARGIN = 40;
// Rounds of reordering each rank by where its neighbours sit, downwards then upwards.
const SWEEPS = 4;

/**
 * A layered layout that stays linear in the size of the graph: ranks by the longest path from
 * the referencing tables (edges point down, a cycle is cut where the walk meets it), each rank
 * ordered by the mean place of its neighbours in the ranks drawn so far, with no placeholder
 * boxes for edges that span several ranks. Its time and memory grow with the tables and keys,
 * never with how far the keys reach, so a schema of any density lays out.
 */
export function layeredLayout(input: LayoutInput): Positions {
  const count = input.nodes.length;
  const index = new Map(input.nodes.map((node, i) => [node.id, i]));
  const down: number[][] = Array.from({ length: count }, () => []);
  const up: number[][] = Array.from({ length: count }, () => []);
  for (const edge of input.edges) {
    const from = index.get(edge.source);
    const to = index.get(edge.target);
    if (from === undefined || to === undefined || from === to) continue;
    down[from]!.push(to);
    up[to]!.push(from);
  }

  const rank = ranksOf(down, up);
  const ranks: number[][] = [];
  for (let i = 0; i < count; i++) (ranks[rank[i]!] ??= []).push(i);
  const rows = ranks.filter((row) => row !== undefined);
  orderRanks(rows, down, up);

  const width = (i: number) => input.nodes[i]!.width;
  const rowWidth = (row: number[]) => row.reduce((sum, i) => sum + width(i), 0) + NODE_GAP * (row.length - 1);
  const widest = Math.max(...rows.map(rowWidth));
  const positions: Positions = {};
  let y = MARGIN;
  for (const row of rows) {
    let x = MARGIN + (widest - rowWidth(row)) / 2;
    let height = 0;
    for (const i of row) {
      const node = input.nodes[i]!;
      positions[node.id] = { x, y };
      x += node.width + NODE_GAP;
      height = Math.max(height, node.height);
    }
    y += height + RANK_GAP;
  }
  return positions;
}

/**
 * Each node's rank: one below the lowest of the nodes that point at it. The edges that close a
 * cycle (met again on the walk's own path) are left out of the ranking.
 */
function ranksOf(down: number[][], up: number[][]): number[] {
  const count = down.length;
  const state = new Uint8Array(count); // 0 unseen, 1 on the path, 2 done
  const order: number[] = [];
  const kept: number[][] = Array.from({ length: count }, () => []);
  // From the nodes nothing points at first, so that a cycle is cut where it is entered.
  const roots = [...down.keys()].sort((a, b) => Number(up[a]!.length > 0) - Number(up[b]!.length > 0));
  for (const root of roots) {
    if (state[root] !== 0) continue;
    const stack: [number, number][] = [[root, 0]];
    state[root] = 1;
    while (stack.length > 0) {
      const top = stack[stack.length - 1]!;
      const [node, next] = top;
      if (next < down[node]!.length) {
        top[1] = next + 1;
        const to = down[node]![next]!;
        if (state[to] === 1) continue; // closes a cycle
        kept[node]!.push(to);
        if (state[to] === 0) {
          state[to] = 1;
          stack.push([to, 0]);
        }
      } else {
        state[node] = 2;
        order.push(node);
        stack.pop();
      }
    }
  }
  // `order` lists every node after all it points to: walked backwards, sources come first.
  const rank = new Array<number>(count).fill(0);
  for (let k = order.length - 1; k >= 0; k--) {
    const node = order[k]!;
    for (const to of kept[node]!) rank[to] = Math.max(rank[to]!, rank[node]! + 1);
  }
  return rank;
}

/** Sorts each rank by the mean place of its neighbours on the side just ordered. */
function orderRanks(rows: number[][], down: number[][], up: number[][]) {
  const place = new Float64Array(down.length);
  const placeRow = (row: number[]) => row.forEach((node, i) => (place[node] = (i + 0.5) / row.length));
  rows.forEach(placeRow);
  const reorder = (row: number[], neighbours: number[][]) => {
    const key = new Map<number, number>();
    for (const node of row) {
      const near = neighbours[node]!;
      key.set(node, near.length === 0 ? place[node]! : near.reduce((sum, n) => sum + place[n]!, 0) / near.length);
    }
    row.sort((a, b) => key.get(a)! - key.get(b)!);
    placeRow(row);
  };
  for (let sweep = 0; sweep < SWEEPS; sweep++) {
    for (let r = 1; r < rows.length; r++) reorder(rows[r]!, up);
    for (let r = rows.length - 2; r >= 0; r--) reorder(rows[r]!, down);
  }
}
