export interface TabChoice<T extends string> {
  value: T;
  label: string;
}

interface WorkspaceTabsProps<T extends string> {
  tabs: readonly TabChoice<T>[];
  active: T;
  onSelect(value: T): void;
}

/** Equal-width tabs across a column. */
export function WorkspaceTabs<T extends string>({ tabs, active, onSelect }: WorkspaceTabsProps<T>) {
  return (
    <div className="workspace-tabs" role="tablist">
      {tabs.map((tab) => (
        <button
          key={tab.value}
          type="button"
          role="tab"
          aria-selected={tab.value === active}
          className={tab.value === active ? 'workspace-tabs__tab workspace-tabs__tab--active' : 'workspace-tabs__tab'}
          onClick={() => onSelect(tab.value)}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}
