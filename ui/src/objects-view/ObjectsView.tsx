import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { DatabasePicker } from "../workspace/DatabasePicker";
import { explorerStore } from "../workspace/explorerStore";
import { SchemaPicker } from "../workspace/SchemaPicker";
import { WidthHandle } from "../workspace/WidthHandle";
import { DependentsView, type Dependent } from "../forms/DependenciesDialog";
import { DropFlow } from "../forms/DropFlow";
import { createFormOpening } from "../forms/formParams";
import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import { workspaceStore } from "../stores/workspaceStore";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { ChevronRightIcon, MoreIcon, PlusIcon, RefreshIcon, SearchIcon, SpinnerIcon, XIcon } from "../widgets/icons";
import { LAYOUT_FALLBACK, observeRectOrFallback } from "../widgets/virtualLayout";
import { displayName, emptyListText, identityKey, itemName, itemSchema, matchesFilter, type ObjectItem } from "../workspace/items";
import { lastCommittedDdl, probeHypertables, reloadOnSchema } from "../workspace/listSource";
import { DEFAULT_TYPE, objectTypeOf, offeredTypes, type ObjectType } from "../workspace/objectTypes";
import { copyObjectDdl, lookUpDependents, openCreateForm, openEditForm } from "./rowActions";
import { RowMenu, type RowAction } from "./RowMenu";
import { TypeIcon } from "../workspace/TypeIcon";
import { useObjectList } from "./useObjectList";
import "./objectsView.css";

// An empty filter that loses the focus closes this long after (a click on its buttons lands first).
const FILTER_HIDE_MS = 150;
export const ROW_HEIGHT = 30;

function FilterRow({ type, text, onText }: { type: ObjectType; text: string; onText: (text: string) => void; }) {
  return (
    <div className="viewer-filter objects-filter">
      <input
        type="search"
        className="viewer-filter__input"
        placeholder={`Filter ${type.label.toLowerCase()}…`}
        aria-label={`Filter ${type.label.toLowerCase()}`}
        autoFocus
        value={text}
        onChange={(event) => onText(event.target.value)}
      />
      {text !== "" && (
        <button type="button" className="viewer-tool" aria-label="Clear filter" onClick={() => onText("")}>
          <XIcon size="0.8rem" />
        </button>
      )}
    </div>
  );
}

function Pickers({ connectionId }: { connectionId: string }) {
  const databases = workspaceStore((state) => state.databases.length);
  const schemas = workspaceStore((state) => state.schemas.length);
  const loading = workspaceStore((state) => state.schemaTreeLoading);
  if (loading || (databases <= 1 && schemas <= 1)) return null;
  return (
    <div className="viewer-pickers">
      {databases > 1 && <DatabasePicker />}
      {schemas > 1 && <SchemaPicker connectionId={connectionId} />}
    </div>
  );
}

type Dialog =
  | { kind: "dependencies"; dependents: Dependent[] }
  | { kind: "drop"; item: ObjectItem };

interface OpenMenu {
  key: string;
  item: ObjectItem;
  x: number;
  y: number;
  /** The row's actions button, which has the focus again when the menu is escaped. */
  opener: HTMLElement | null;
}

/** The visible rows, windowed: only those in view and a few on each side exist. */
export function ObjectRows(props: {
  type: ObjectType;
  items: ObjectItem[];
  menuKey: string | null;
  onOpen: (item: ObjectItem) => void;
  onMenu: (item: ObjectItem, x: number, y: number, opener: HTMLElement | null) => void;
}) {
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const virtualizer = useVirtualizer({
    count: props.items.length,
    getScrollElement: () => scroller,
    estimateSize: () => ROW_HEIGHT,
    overscan: 10,
    observeElementRect: observeRectOrFallback,
    initialRect: LAYOUT_FALLBACK,
  });
  return (
    <div className="objects-list" ref={setScroller}>
      <ul className="objects-list__rows" aria-label={props.type.label} style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => {
          const item = props.items[row.index]!;
          const name = displayName(item);
          return (
            <li
              key={row.key}
              className={`objects-row${props.menuKey === identityKey(item) ? " objects-row--menu" : ""}`}
              style={{ transform: `translateY(${row.start}px)`, height: ROW_HEIGHT }}
              onContextMenu={(event) => {
                event.preventDefault();
                props.onMenu(item, event.clientX, event.clientY, event.currentTarget.querySelector(".objects-row__actions"));
              }}
            >
              <button type="button" className="objects-row__open" title={name} onClick={() => props.onOpen(item)}>
                <TypeIcon typeKey={props.type.key} />
                <span className="objects-row__name">{name}</span>
              </button>
              <button
                type="button"
                className="viewer-tool objects-row__actions"
                aria-label="actions"
                aria-haspopup="menu"
                onClick={(event) => {
                  const box = event.currentTarget.getBoundingClientRect();
                  props.onMenu(item, box.left, box.bottom, event.currentTarget);
                }}
              >
                <MoreIcon size="0.85rem" />
              </button>
              <ChevronRightIcon size="0.8rem" className="objects-row__chevron" />
            </li>
          );
        })}
      </ul>
    </div>
  );
}

/** The objects of one type in the current schema, each opened in a tab, with its actions. */
export default function ObjectsView({ connectionId }: { connectionId: string }) {
  const width = explorerStore((state) => state.width);
  const schema = workspaceStore((state) => state.currentSchema);
  const target = workspaceStore((state) => state.target);
  const hypertables = tabStore((state) => state.hypertablesAvailable);
  const selected = tabStore((state) => state.selectedObjectType);
  const [typeKey, setTypeKey] = useState(() => selected ?? DEFAULT_TYPE);
  const type = objectTypeOf(typeKey);
  const list = useObjectList(connectionId, typeKey, schema);
  const [filterOpen, setFilterOpen] = useState(false);
  const [filter, setFilter] = useState("");
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const filterText = useRef(filter);
  filterText.current = filter;
  useEffect(() => () => clearTimeout(hideTimer.current), []);

  const chooseType = useCallback((key: string) => {
    setTypeKey(key);
    setFilter("");
    setMenu(null);
  }, []);

  // Another part of the interface asks for a type.
  useEffect(() => {
    if (selected === null) return;
    chooseType(selected);
    tabStore.getState().setSelectedObjectType(null);
  }, [selected, chooseType]);

  // The probe runs each time the view opens and when the connection changes.
  useEffect(() => {
    let current = true;
    tabStore.getState().setHypertablesAvailable(null);
    void probeHypertables(connectionId).then((available) => {
      if (current) tabStore.getState().setHypertablesAvailable(available);
    });
    return () => {
      current = false;
    };
  }, [connectionId]);

  // Loaded when the view opens and the type changes; again when the schema moves (roles aside).
  const { load, loadedSchema, items, loading, error } = list;
  const loadedOnce = useRef<string | null>(null);
  useEffect(() => {
    const key = `${connectionId}\u0000${typeKey}`;
    if (loadedOnce.current !== key) {
      loadedOnce.current = key;
      load();
    } else if (reloadOnSchema(typeKey, loadedSchema, schema)) load();
  }, [connectionId, typeKey, schema, loadedSchema, load]);

  // A newly committed "ddl" change reloads the list once (the commit itself refreshes the tree).
  const seenDdl = useRef<string | null>(lastCommittedDdl(changesStore.getState().changesQueue));
  useEffect(
    () =>
      changesStore.subscribe((state) => {
        const last = lastCommittedDdl(state.changesQueue);
        if (last === null || last === seenDdl.current) return;
        seenDdl.current = last;
        load();
      }),
    [load],
  );

  const visible = useMemo(() => (items ?? []).filter((item) => matchesFilter(item, filter)), [items, filter]);

  const openItem = (item: ObjectItem) =>
    tabStore.getState().openObjectTab({
      objectType: typeKey,
      schema: itemSchema(item),
      name: itemName(item),
      identity: identityKey(item),
      item,
    });

  const act = (action: RowAction, item: ObjectItem) => {
    if (action === "create") openCreateForm(type, item);
    else if (action === "edit") openEditForm(type, item);
    else if (action === "drop") setDialog({ kind: "drop", item });
    else if (action === "copyDdl") void copyObjectDdl(connectionId, type, item);
    else
      void lookUpDependents(connectionId, type, item).then(
        (dependents) => dependents && setDialog({ kind: "dependencies", dependents }),
      );
  };

  const toggleFilter = () => {
    if (filterOpen) setFilter("");
    setFilterOpen(!filterOpen);
  };

  return (
    <div className="viewer-side objects-view">
      <aside className="viewer-explorer objects-pane" aria-label="Objects" aria-busy={loading} style={{ width }}>
        <div className="viewer-explorer__header">
          <ChoiceSelect
            className="viewer-picker objects-pane__type"
            aria-label="Object type"
            value={typeKey}
            onChoose={chooseType}
          >
            {offeredTypes(hypertables).map((offered) => (
              <option key={offered.key} value={offered.key}>
                {offered.label}
              </option>
            ))}
          </ChoiceSelect>
          <button
            type="button"
            className="viewer-tool"
            aria-label={`Create ${type.singular}`}
            title={`Create ${type.singular}`}
            onClick={() => tabStore.getState().openFormTab(createFormOpening(type.kind, schema))}
          >
            <PlusIcon size="0.9rem" />
          </button>
          <button
            type="button"
            className="viewer-tool"
            aria-label="Refresh"
            title="Refresh"
            disabled={loading}
            onClick={load}
          >
            <RefreshIcon size="0.9rem" className={loading ? "spin" : undefined} />
          </button>
          <button
            type="button"
            className="viewer-tool"
            aria-label={`Search ${type.label}`}
            title={`Search ${type.label}`}
            aria-pressed={filterOpen}
            onClick={toggleFilter}
          >
            <SearchIcon size="0.9rem" />
          </button>
        </div>
        <div
          className={`objects-filter-slot${filterOpen ? " objects-filter-slot--open" : ""}`}
          onFocus={() => clearTimeout(hideTimer.current)}
          onBlur={() => {
            clearTimeout(hideTimer.current);
            hideTimer.current = setTimeout(() => {
              if (filterText.current.trim() === "") setFilterOpen(false);
            }, FILTER_HIDE_MS);
          }}
        >
          {filterOpen && <FilterRow type={type} text={filter} onText={setFilter} />}
        </div>
        <Pickers connectionId={connectionId} />
        {loading ? (
          <p className="objects-pane__state" role="status">
            <SpinnerIcon size="0.9rem" /> Loading {type.label.toLowerCase()}...
          </p>
        ) : error !== null ? (
          <p className="objects-pane__state objects-pane__error" role="alert">
            {error}
          </p>
        ) : visible.length === 0 ? (
          <p className="objects-pane__state">{emptyListText(type.key, filter)}</p>
        ) : (
          <ObjectRows
            type={type}
            items={visible}
            menuKey={menu?.key ?? null}
            onOpen={openItem}
            onMenu={(item, x, y, opener) => setMenu({ key: identityKey(item), item, x, y, opener })}
          />
        )}
        <WidthHandle />
      </aside>
      {menu && (
        <RowMenu
          x={menu.x}
          y={menu.y}
          opener={menu.opener}
          onClose={() => setMenu(null)}
          onChoose={(action) => act(action, menu.item)}
        />
      )}
      {dialog?.kind === "dependencies" && (
        <DependentsView dependents={dialog.dependents} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === "drop" && target && (
        <DropFlow target={target} kind={type.kind} item={dialog.item} onClose={() => setDialog(null)} onDropped={load} />
      )}
    </div>
  );
}
