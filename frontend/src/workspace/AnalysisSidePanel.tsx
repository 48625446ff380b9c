import { useState } from 'react';
import { SIDE_PANEL_TABS_BELOW } from './layout';
import { GameSummarySlot, PositionOverviewSlot, type Perspective } from './panels';
import { WorkspaceTabs, type TabChoice } from './WorkspaceTabs';

type SideTab = 'game' | 'position';
const SIDE_TABS: readonly TabChoice<SideTab>[] = [
  { value: 'game', label: 'Game' },
  { value: 'position', label: 'Position' },
];

interface AnalysisSidePanelProps {
  width: number;
  onHoverMove(uci: string | null): void;
  onPreviewFen(fen: string | null): void;
  perspective: Perspective;
}

/** The wide layout's analysis column: both panels stacked, or one at a time when narrow. */
export function AnalysisSidePanel({ width, onHoverMove, onPreviewFen, perspective }: AnalysisSidePanelProps) {
  const [tab, setTab] = useState<SideTab>('game');
  const position = <PositionOverviewSlot showEvalBar onHoverMove={onHoverMove} perspective={perspective} />;
  const game = <GameSummarySlot onPreviewFen={onPreviewFen} perspective={perspective} />;
  const tabbed = width < SIDE_PANEL_TABS_BELOW;
  return (
    <div className="analysis-side-panel" style={{ width }}>
      {tabbed && <WorkspaceTabs<SideTab> tabs={SIDE_TABS} active={tab} onSelect={setTab} />}
      <div className="analysis-side-panel__body">
        {tabbed ? (tab === 'game' ? game : position) : (
          <>
            {position}
            {game}
          </>
        )}
      </div>
    </div>
  );
}
