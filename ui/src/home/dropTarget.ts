export interface Point {
  x: number;
  y: number;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const centre = (box: Box): Point => ({ x: box.left + box.width / 2, y: box.top + box.height / 2 });

/** The id of the box whose centre is nearest to point; null when there is none. */
export function nearestBox(point: Point, boxes: ReadonlyArray<{ id: string; box: Box }>): string | null {
  let best: string | null = null;
  let bestDistance = Infinity;
  for (const { id, box } of boxes) {
    const c = centre(box);
    const distance = (c.x - point.x) ** 2 + (c.y - point.y) ** 2;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = id;
    }
  }
  return best;
}

export { centre };
