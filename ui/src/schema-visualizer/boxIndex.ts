import { boxesInView, type Rect } from "./farView";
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
  private readonly byId = new Map<string, T>();
  private readonly squares = new Map<string, number[]>();

  constructor(private readonly side = BOX_SQUARE) {}

  add(box: T): void {
    const index = this.boxes.push(box) - 1;
    this.byId.set(box.id, box);
    const { x, y } = box.position;
    this.eachSquare({ x, y, width: box.initialWidth, height: box.initialHeight }, (key) => {
      const filed = this.squares.get(key);
      if (filed) filed.push(index);
      else this.squares.set(key, [index]);
    });
  }

  get(id: string): T | undefined {
    return this.byId.get(id);
  }

  /** The boxes that reach into the view, even by an edge, in the order they were added. */
  inView(view: Rect): T[] {
    const found = new Set<number>();
    const take = (filed: number[] | undefined) => filed?.forEach((index) => found.add(index));
    // A view over more squares than hold boxes looks through those that do.
    if (this.squaresOver(view) > this.squares.size) for (const filed of this.squares.values()) take(filed);
    else this.eachSquare(view, (key) => take(this.squares.get(key)));
    const candidates = [...found].sort((a, b) => a - b).map((index) => this.boxes[index]!);
    return boxesInView(candidates, view);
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
