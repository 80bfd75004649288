import { describe, expect, it } from "vitest";
import { MOST_BOXES_ROUTED, routeEdge, routePath, type Box, type Point } from "./edgeRoute";

const box = (left: number, top: number, width = 240, height = 200): Box => ({ left, top, right: left + width, bottom: top + height });

/** Whether a segment of the route runs through the inside of the box. */
const throughBox = (route: Point[], b: Box) =>
  route.some((p, i) => {
    if (i === 0) return false;
    const q = route[i - 1]!;
    return Math.max(p.x, q.x) > b.left && Math.min(p.x, q.x) < b.right && Math.max(p.y, q.y) > b.top && Math.min(p.y, q.y) < b.bottom;
  });
const orthogonal = (route: Point[]) => route.every((p, i) => i === 0 || p.x === route[i - 1]!.x || p.y === route[i - 1]!.y);

describe("routeEdge", () => {
  const from = box(0, 0);
  const to = box(600, 0);
  const source = { x: from.right, y: 60 };
  const target = { x: to.left, y: 100 };

  it.each([
    ["with nothing between, one vertical run in the middle", from, to, source, target, [], 4],
    ["round a box standing in the middle", from, to, source, target, [box(300, -50, 150, 300)], undefined],
    ["round a box in a taller middle", from, box(600, 600), source, { x: 600, y: 700 }, [box(280, 200, 240, 300)], undefined],
    ["back to a box on the left, round both", box(600, 0), box(0, 0), { x: 840, y: 60 }, { x: 0, y: 100 }, [], undefined],
    ["back into its own box, round it", from, from, source, { x: 0, y: 140 }, [box(300, -40)], undefined],
    [
      "among 200 boxes above and below, one vertical run round the box in the middle",
      from,
      to,
      source,
      target,
      [box(300, 75, 150, 10), ...Array.from({ length: 200 }, (_, i) => box(250 + (i % 10) * 30, i % 2 ? -600 : 500, 20, 50))],
      4,
    ],
  ])("%s", (_, sourceBox, targetBox, start, end, others, points) => {
    const route = routeEdge(start, end, sourceBox, targetBox, others);
    expect(route[0]).toEqual(start);
    expect(route.at(-1)).toEqual(end);
    expect(orthogonal(route)).toBe(true);
    // It leaves rightwards and arrives from the left.
    expect(route[1]!.x).toBeGreaterThan(start.x);
    expect(route.at(-2)!.x).toBeLessThan(end.x);
    for (const other of others) expect(throughBox(route, other)).toBe(false);
    const shrunk = (b: Box) => ({ left: b.left + 1, top: b.top + 1, right: b.right - 1, bottom: b.bottom - 1 });
    expect(throughBox(route, shrunk(sourceBox))).toBe(false);
    expect(throughBox(route, shrunk(targetBox))).toBe(false);
    if (points !== undefined) expect(route).toHaveLength(points);
  });

  it("among more boxes than it routes round, takes the plain run in the middle, through a box in its way", () => {
    const inTheWay = box(400, 75, 40, 10);
    const far = Array.from({ length: MOST_BOXES_ROUTED }, (_, i) => box(10_000 + 300 * i, 5000));
    const route = routeEdge(source, target, from, to, [inTheWay, ...far]);
    expect(route).toEqual([source, { x: 420, y: 60 }, { x: 420, y: 100 }, target]);
    // With one box fewer it goes round.
    expect(throughBox(routeEdge(source, target, from, to, [inTheWay, ...far.slice(1)]), inTheWay)).toBe(false);
  });

  it("draws rounded corners and puts the label on the middle run", () => {
    const { path, label } = routePath([
      { x: 0, y: 0 },
      { x: 100, y: 0 },
      { x: 100, y: 50 },
      { x: 200, y: 50 },
    ]);
    expect(path).toBe("M 0 0 L 92 0 Q 100 0 100 8 L 100 42 Q 100 50 108 50 L 200 50");
    expect(label).toEqual({ x: 100, y: 25 });
  });
});
