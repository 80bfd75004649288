import type { ELK } from "elkjs/lib/elk-api";
import { layOut } from "./elkLayout";
import { packPlaces, unpackLayout, type PackedLayout, type PackedPlaces } from "./layoutMessage";
import { shapeForWindow } from "./rowWrap";

/**
 * What the layout worker does with a diagram: lays it out and shapes it for a window of
 * `aspect`, all on its own thread, and answers the places packed. Wrapping and folding the rows
 * of tens of thousands of tables held the page for hundreds of milliseconds.
 */
export async function layOutPacked(packed: PackedLayout, aspect: number, loadElk: () => Promise<ELK>): Promise<PackedPlaces> {
  const input = unpackLayout(packed);
  return packPlaces(packed.ids, shapeForWindow(input, await layOut(input, loadElk), aspect));
}
