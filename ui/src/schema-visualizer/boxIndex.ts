import { reachesInto, type Rect } from "./farView";
import { inSlices, performanceNow, type Clock, type Pause } from "./slices";

/** The side of a square of the diagram whose boxes are filed together. */
export const BOX_SQUARE = 2000;

interface Box {
  id: string;
  position: { x: number; y: number };
  initialWidth: number;
  initialHeight: number;
}

/**
 * A diagram's boxes by name and by the squares of the diagram they reach into, so that the boxes
 * in view are found by looking only where the view is: a pass over 50,000 boxes on every move
 * of the view took the frame 10 ms, and more with every table.
 */
export class BoxIndex<T extends Box> {
  private readonly boxes: T[] = [];
  private readonly placeById = new Map<string, number>();
  private readonly squares = new Map<string, number[]>();

  constructor(private readonly side = BOX_SQUARE) {}

  add(box: T): void {
    const index = this.boxes.push(box) - 1;
    this.placeById.set(box.id, index);
    const { x, y } = box.position;
    this.eachSquare({ x, y, width: box.initialWidth, height: box.initialHeight }, (key) => {
      const filed = this.squares.get(key);
      if (filed) filed.push(index);
      else this.squares.set(key, [index]);
    });
  }

  get(id: string): T | undefined {
    const place = this.placeById.get(id);
    return place === undefined ? undefined : this.boxes[place];
  }

  /** Where the box of that name is in the order the boxes were added. */
  placeOf(id: string): number | undefined {
    return this.placeById.get(id);
  }

  /** The boxes that reach into the view, even by an edge, in the order they were added. */
  inView(view: Rect): T[] {
    return this.placesInView(view).map((place) => this.boxes[place]!);
  }

  /** Where in the order they were added the boxes that reach into the view are, in that order. */
  placesInView(view: Rect): number[] {
    const found = new Set<number>();
    const take = (filed: number[] | undefined) => filed?.forEach((place) => found.add(place));
    // A view over more squares than hold boxes looks through those that do.
    if (this.squaresOver(view) > this.squares.size) for (const filed of this.squares.values()) take(filed);
    else this.eachSquare(view, (key) => take(this.squares.get(key)));
    return [...found].sort((a, b) => a - b).filter((place) => reachesInto(this.boxes[place]!, view));
  }

  private span(from: number, length: number): [first: number, last: number] {
    return [Math.floor(from / this.side), Math.floor((from + length) / this.side)];
  }

  private squaresOver({ x, y, width, height }: Rect): number {
    const [left, right] = this.span(x, width);
    const [top, bottom] = this.span(y, height);
    return (right - left + 1) * (bottom - top + 1);
  }

  private eachSquare({ x, y, width, height }: Rect, visit: (key: string) => void): void {
    const [left, right] = this.span(x, width);
    const [top, bottom] = this.span(y, height);
    for (let column = left; column <= right; column++) for (let row = top; row <= bottom; row++) visit(`${column},${row}`);
  }
}

function* filingSteps<T extends Box>(boxes: readonly T[], index: BoxIndex<T>): Generator<void, void, void> {
  for (const box of boxes) {
    index.add(box);
    yield;
  }
}

/**
 * The boxes' index, filed in slices with `pause` between them; null once `wanted` says no.
 * Filed at once, 50,000 boxes would hold the frame that first draws them.
 */
export async function indexBoxes<T extends Box>(
  boxes: readonly T[],
  pause: Pause,
  wanted: () => boolean,
  now: Clock = performanceNow,
): Promise<BoxIndex<T> | null> {
  const index = new BoxIndex<T>();
  return (await inSlices(filingSteps(boxes, index), pause, now, wanted)) ? index : null;
}
