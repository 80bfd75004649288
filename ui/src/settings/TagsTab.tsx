import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import {
  SortableContext,
  sortableKeyboardCoordinates,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { useMemo, useState } from "react";
import { SettingSection } from "./controls";
import { PlusIcon } from "../widgets/icons";
import { orderedTags } from "../stores/catalog";
import { catalogStore } from "../stores/catalogStore";
import { TAG_COLORS } from "../widgets/tagColors";
import { addTag, storeTagOrder } from "./tagActions";
import { baseOrder, movedTo, swappedWithNeighbour } from "./tagOrder";
import { TagRow } from "./TagRow";
import { TagSwatches } from "../widgets/TagSwatches";

function NewTagRow() {
  const [name, setName] = useState("");
  const [color, setColor] = useState<string>(TAG_COLORS[0]);
  const add = async () => {
    if (await addTag(name, color)) {
      setName("");
      setColor(TAG_COLORS[0]);
    }
  };
  return (
    <div className="settings-new-tag">
      <input
        className="field field--input settings-new-tag__name"
        placeholder="Tag name"
        aria-label="New tag name"
        maxLength={50}
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => event.key === "Enter" && void add()}
      />
      <TagSwatches value={color} onChange={setColor} />
      <button type="button" className="btn btn--primary" onClick={() => void add()}>
        <PlusIcon size="1rem" />
        Add
      </button>
    </div>
  );
}

export function TagsTab() {
  const tags = catalogStore((state) => state.tags);
  const tagOrder = catalogStore((state) => state.tagOrder);
  const shown = useMemo(() => orderedTags(tags, tagOrder), [tags, tagOrder]);
  const [editing, setEditing] = useState<string | null>(null);
  // Space or Enter picks a row up, arrows move it, Space, Enter or Tab drop, Escape cancels.
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const move = (id: string, step: -1 | 1) =>
    void storeTagOrder(swappedWithNeighbour(baseOrder(tagOrder, shown), id, step));
  const drop = ({ active, over }: DragEndEvent) => {
    if (!over) return;
    void storeTagOrder(movedTo(baseOrder(tagOrder, shown), String(active.id), String(over.id)));
  };

  return (
    <>
      <SettingSection title="New tag">
        <NewTagRow />
      </SettingSection>
      <SettingSection title="Manage tags">
        {shown.length === 0 ? (
          <p className="settings-empty">No tags yet. Create one above.</p>
        ) : (
          <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={drop}>
            <SortableContext items={shown.map((tag) => tag.id)} strategy={verticalListSortingStrategy}>
              <ul className="settings-tag-list">
                {shown.map((tag, index) => (
                  <TagRow
                    key={tag.id}
                    tag={tag}
                    first={index === 0}
                    last={index === shown.length - 1}
                    editing={editing === tag.id}
                    onEdit={setEditing}
                    onMove={move}
                  />
                ))}
              </ul>
            </SortableContext>
          </DndContext>
        )}
      </SettingSection>
    </>
  );
}
