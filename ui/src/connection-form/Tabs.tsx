export interface SubTabsProps<T extends string> {
  tabs: readonly T[];
  active: T;
  onSelect: (tab: T) => void;
  small?: boolean;
}

/** A row of tabs; the panel below is the caller's. */
export function SubTabs<T extends string>({ tabs, active, onSelect, small }: SubTabsProps<T>) {
  return (
    <div className={`cf-tabs${small ? " cf-tabs--small" : ""}`} role="tablist">
      {tabs.map((tab) => (
        <button
          key={tab}
          type="button"
          role="tab"
          aria-selected={tab === active}
          className="cf-tabs__tab"
          onClick={() => onSelect(tab)}
        >
          {tab}
        </button>
      ))}
    </div>
  );
}
