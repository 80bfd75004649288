import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
  type Modifier,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useMemo } from "react";
import { ColumnRow, type ColumnRowProps } from "./ColumnRow";
import type { GridRow } from "./tableRows";

export interface ColumnGridProps extends Omit<ColumnRowProps, "row" | "index" | "marked"> {
  rows: readonly GridRow[];
  /** Names of columns that carry a foreign key already. */
  markedNames: ReadonlySet<string>;
  onMove: (from: number, to: number) => void;
}

// Rows move up and down only.
const restrictToVerticalAxis: Modifier = ({ transform }) => ({ ...transform, x: 0 });
const MODIFIERS = [restrictToVerticalAxis];
// Sensor options made once: new ones on every render would give the drag context new
// activators, and every row, which reads that context, would be drawn again on each keystroke.
const POINTER_OPTIONS = { activationConstraint: { distance: 5 } };
const KEYBOARD_OPTIONS = { coordinateGetter: sortableKeyboardCoordinates };

/** The column grid: rows dragged (or moved with the keyboard) to reorder, vertically only. */
export function ColumnGrid({ rows, markedNames, onMove, ...rowProps }: ColumnGridProps) {
  const sensors = useSensors(
    useSensor(PointerSensor, POINTER_OPTIONS),
    useSensor(KeyboardSensor, KEYBOARD_OPTIONS),
  );
  // The same list while no row comes, goes or moves, so that a keystroke redraws one row only.
  const idsKey = rows.map((r) => r.id).join("\u0000");
  const ids = useMemo(() => (idsKey === "" ? [] : idsKey.split("\u0000")), [idsKey]);
  const drop = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    onMove(ids.indexOf(String(active.id)), ids.indexOf(String(over.id)));
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} modifiers={MODIFIERS} onDragEnd={drop}>
      <table className="table-form__grid" role="table">
        <thead role="rowgroup">
          <tr role="row">
            <th role="columnheader" aria-label="Move" />
            <th role="columnheader">#</th>
            <th role="columnheader">Name</th>
            <th role="columnheader">Type</th>
            <th role="columnheader">Parameters</th>
            <th role="columnheader">Default Value</th>
            <th role="columnheader" aria-label="Actions" />
          </tr>
        </thead>
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          <tbody role="rowgroup">
            {rows.map((row, index) => (
              <ColumnRow key={row.id} row={row} index={index} marked={row.fk === true || markedNames.has(row.name)} {...rowProps} />
            ))}
          </tbody>
        </SortableContext>
      </table>
    </DndContext>
  );
}
