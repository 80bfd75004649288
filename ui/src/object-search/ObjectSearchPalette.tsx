import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import * as api from "../api";
import { tabStore } from "../stores/tabStore";
import { ALWAYS, currentGeneration, whenCurrent, workspaceStore } from "../stores/workspaceStore";
import { identityKey, itemName, itemSchema } from "../workspace/items";
import { fetchObjectList } from "../workspace/listSource";
import { objectTypeOf } from "../workspace/objectTypes";
import { useFocusTrap } from "../widgets/useFocusTrap";
import { SearchIcon } from "../widgets/icons";
import { asHits, groupHits, hitTarget, shownOrder, stepSelection, type SearchHit } from "./searchHits";
import "./objectSearch.css";

export const SEARCH_DELAY_MS = 150;

/**
 * Follows a hit: a table's tab in the explorer, or the objects view on the hit's kind with the
 * object's own tab, once its list names it (a hit the list no longer holds opens only the list).
 */
export function openHit(hit: SearchHit, connectionId: string): Promise<void> {
  const target = hitTarget(hit);
  const tabs = tabStore.getState();
  tabs.setObjectSearchOpen(false);
  if (target.view === "db-viewer") {
    tabs.setRequestedView("db-viewer");
    tabs.openTab(target.schema, target.table);
    return Promise.resolve();
  }
  workspaceStore.getState().setCurrentSchema(target.schema);
  tabs.setSelectedObjectType(target.type);
  tabs.setRequestedView("objects");
  const generation = currentGeneration();
  return fetchObjectList(connectionId, objectTypeOf(target.type), target.schema).then(
    (items) => {
      const item = items.find((candidate) => itemName(candidate) === hit.name);
      if (!item || !whenCurrent(ALWAYS, generation)) return;
      tabStore.getState().openObjectTab({
        objectType: target.type,
        schema: itemSchema(item),
        name: itemName(item),
        identity: identityKey(item),
        item,
      });
    },
    () => undefined,
  );
}

function Palette({ connectionId }: { connectionId: string }) {
  const schema = workspaceStore((state) => state.currentSchema);
  const [query, setQuery] = useState("");
  const [hits, setHits] = useState<SearchHit[]>([]);
  const [searching, setSearching] = useState(false);
  const [selected, setSelected] = useState(0);
  const panel = useRef<HTMLDivElement>(null);
  const asked = useRef(0);
  useFocusTrap(panel);
  const close = useCallback(() => tabStore.getState().setObjectSearchOpen(false), []);

  // Each change waits 150 ms; a blank query clears at once. Only the newest search lands.
  useEffect(() => {
    const ask = ++asked.current;
    if (query.trim() === "") {
      setHits([]);
      setSearching(false);
      return;
    }
    const timer = setTimeout(() => {
      setSearching(true);
      api.searchObjects(connectionId, schema ?? "public", query).then(
        (reply) => {
          if (ask !== asked.current) return;
          setHits(shownOrder(asHits(reply)));
          setSelected(0);
          setSearching(false);
        },
        () => {
          if (ask !== asked.current) return;
          setHits([]);
          setSearching(false);
        },
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [connectionId, schema, query]);
  useEffect(
    () => () => {
      asked.current++;
    },
    [],
  );

  const groups = useMemo(() => groupHits(hits), [hits]);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
      else if (event.key === "ArrowDown" && hits.length > 0) setSelected((s) => stepSelection(s, hits.length, 1));
      else if (event.key === "ArrowUp" && hits.length > 0) setSelected((s) => stepSelection(s, hits.length, -1));
      else if (event.key === "Enter" && hits.length > 0) void openHit(hits[selected]!, connectionId);
      else return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [hits, selected, close]);
  useEffect(() => {
    panel.current?.querySelector(".object-search__hit--selected")?.scrollIntoView?.({ block: "nearest" });
  }, [selected, hits]);

  return (
    <div
      className="object-search__backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <div ref={panel} className="object-search" role="dialog" aria-modal="true" aria-label="Search objects">
        <div className="object-search__input-row">
          <SearchIcon size="1rem" />
          <input
            className="object-search__input"
            placeholder="Search objects in current schema…"
            aria-label="Search objects"
            autoFocus
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          {searching && <span className="object-search__loading">loading</span>}
        </div>
        {!searching && query.trim() !== "" && hits.length === 0 && <p className="object-search__empty">No matches</p>}
        {groups.map((group) => (
          <section key={group.type} className="object-search__group" aria-label={group.type}>
            <h3 className="object-search__type">{group.type}</h3>
            <ul role="listbox" aria-label={group.type} className="object-search__hits">
              {group.hits.map(({ hit, index }) => (
                <li
                  key={index}
                  role="option"
                  aria-selected={index === selected}
                  className={`object-search__hit${index === selected ? " object-search__hit--selected" : ""}`}
                  onMouseEnter={() => setSelected(index)}
                  onClick={() => void openHit(hit, connectionId)}
                >
                  <span className="object-search__name">{hit.name}</span>
                  <span className="object-search__schema">{hit.schema}</span>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </div>
  );
}

/** The object search overlay; mounted only while open, so closing forgets the query and the hits. */
export default function ObjectSearchPalette({ connectionId }: { connectionId: string }) {
  const open = tabStore((state) => state.objectSearchOpen);
  return open ? <Palette key={connectionId} connectionId={connectionId} /> : null;
}
