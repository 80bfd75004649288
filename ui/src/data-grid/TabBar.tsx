import { DndContext, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, horizontalListSortingStrategy, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { ReactNode } from "react";
import { tabStore, type Tab } from "../stores/tabStore";
import { CodeIcon, SlidersIcon, TableIcon, XIcon } from "../widgets/icons";
import { TypeIcon } from "../workspace/TypeIcon";

function TabIcon({ tab }: { tab: Tab }) {
  if (tab.tabType === "table") return <TableIcon size="0.85rem" />;
  if (tab.tabType === "objectForm") return <SlidersIcon size="0.85rem" />;
  if (tab.tabType === "object") return <TypeIcon typeKey={tab.objectType} />;
  return <CodeIcon size="0.85rem" />;
}

function tabTitle(tab: Tab): string {
  if (tab.tabType === "objectForm") return tab.form.description;
  if (tab.tabType === "object") return tab.schema === "" ? tab.identity : `${tab.schema}.${tab.identity}`;
  return `${tab.schema}.${tab.table}`;
}

function TabItem({ tab, active, onClose }: { tab: Tab; active: boolean; onClose: (id: string) => void }) {
  const sortable = useSortable({ id: tab.id });
  const style = { transform: CSS.Translate.toString(sortable.transform), transition: sortable.transition };
  const store = tabStore.getState();
  return (
    <div
      ref={sortable.setNodeRef}
      style={style}
      className={`tab-bar__tab${active ? " tab-bar__tab--active" : ""}`}
      {...sortable.attributes}
      {...sortable.listeners}
      role="tab"
      aria-selected={active}
      tabIndex={active ? 0 : -1}
      title={tabTitle(tab)}
      onClick={() => store.setActiveTab(tab.id)}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") store.setActiveTab(tab.id);
      }}
    >
      <TabIcon tab={tab} />
      <span className="tab-bar__title">{tab.table}</span>
      <button
        type="button"
        className="tab-bar__close"
        aria-label={`Close ${tab.table}`}
        onPointerDown={(event) => event.stopPropagation()}
        onClick={(event) => {
          event.stopPropagation();
          onClose(tab.id);
        }}
      >
        <XIcon size="0.75rem" />
      </button>
    </div>
  );
}

/** The open tabs of this connection and database; dragged (after 4 px) to reorder. */
export interface TabBarProps {
  tabs: Tab[];
  activeId: string | null;
  end?: ReactNode;
  /** A tab's close button. */
  onClose: (id: string) => void;
}

export function TabBar({ tabs, activeId, end, onClose }: TabBarProps) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 4 } }));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const all = tabStore.getState().tabs;
    tabStore.getState().reorderTab(
      all.findIndex((t) => t.id === active.id),
      all.findIndex((t) => t.id === over.id),
    );
  };
  return (
    <div className="tab-bar">
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={tabs.map((t) => t.id)} strategy={horizontalListSortingStrategy}>
          <div className="tab-bar__tabs" role="tablist" aria-label="Open tabs">
            {tabs.map((tab) => (
              <TabItem key={tab.id} tab={tab} active={tab.id === activeId} onClose={onClose} />
            ))}
          </div>
        </SortableContext>
      </DndContext>
      <div className="tab-bar__end">{end}</div>
    </div>
  );
}
