import type { PositionFeatures } from '../api/wire/analysis';
import { positionFactors, type Perspective } from './wording';
import './analysis.css';

export interface PositionFactorsProps {
  features: PositionFeatures | null;
  perspective?: Perspective;
}

export function PositionFactors({ features, perspective = null }: PositionFactorsProps) {
  const factors = positionFactors(features, perspective);
  if (factors.length === 0) return null;
  return (
    <ul className="position-factors">
      {factors.map((factor) => (
        <li key={factor.text} className={`position-factor position-factor--${factor.tone}`}>
          <span className="position-factor__icon" aria-hidden="true">{factor.icon}</span>
          <span className="position-factor__text">{factor.text}</span>
        </li>
      ))}
    </ul>
  );
}
