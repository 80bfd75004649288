import "./widgets.css";

export interface TabsProps<T extends string> {
  tabs: readonly T[];
  active: T;
  onSelect: (tab: T) => void;
  small?: boolean;
}

/** A row of tabs; the panel below is the caller's. */
export function Tabs<T extends string>({ tabs, active, onSelect, small }: TabsProps<T>) {
  return (
    <div className={`tabs${small ? " tabs--small" : ""}`} role="tablist">
      {tabs.map((tab) => (
        <button
          key={tab}
          type="button"
          role="tab"
          aria-selected={tab === active}
          className="tabs__tab"
          onClick={() => onSelect(tab)}
        >
          {tab}
        </button>
      ))}
    </div>
  );
}
